import type {
  Diagnosis,
  GameEntry,
  LiveSlow,
  LiveStats,
  MonitorInfo,
  PcInventory,
  Plan,
  ScanReport,
} from '../types';
import {
  formatInt,
  formatOneDecimal,
  formatSizeMB,
  gpuClockInfo,
  isPresent,
  textOrMissing,
} from './format';
import { withSafeTexts } from './plainText';
import { statusBand } from './scoring';

export const MISSING = 'não detectado';
export const MESSAGE_GAME_CAP = 40;

export interface AnalysisInput {
  plan: Plan;
  inventory: PcInventory;
  games: readonly GameEntry[];
  scan: ScanReport | null;
  diagnosis: Diagnosis | null;
  liveSample: LiveStats | null;
  slowSample: LiveSlow | null;
  currentCpuClock: string | null;
  processCount: number | null;
  /** The moment of building; the "Data: " line shows it. */
  now: Date;
}

export function formatMessageDate(now: Date): string {
  return now.toLocaleString('pt-BR', {
    day: '2-digit',
    month: '2-digit',
    year: 'numeric',
    hour: '2-digit',
    minute: '2-digit',
  });
}

function listOf<T>(value: T[] | null | undefined): T[] {
  return Array.isArray(value) ? value : [];
}

function diagnosisLines(diagnosis: Diagnosis | null, scan: ScanReport | null): string[] {
  if (!diagnosis) return ['*Nota do PC:* não foi possível verificar'];
  const lines = [
    `*Nota do PC:* ${diagnosis.score}/100 (${statusBand(diagnosis.score).txt})`,
    `*Pontos para melhorar:* ${formatInt(diagnosis.itens)}`,
    `- Arquivos temporários: ${formatInt(scan?.tempArquivos)} (${formatSizeMB(scan?.tempMB)})`,
    `- Ajustes de sistema pendentes: ${diagnosis.ajustes}`,
    `- Programas na inicialização: ${textOrMissing(scan?.startup)}`,
  ];
  const failing = diagnosis.cats.filter((c) => c.falhas > 0);
  if (failing.length > 0) {
    lines.push(`- Por área: ${failing.map((c) => `${c.nome} ${c.falhas}`).join(' · ')}`);
  }
  return lines;
}

function usageLines(input: AnalysisInput): string[] {
  const { liveSample: live, slowSample: slow, currentCpuClock, processCount } = input;
  const cpu =
    (live ? `${formatInt(live.cpu)}%` : MISSING) + (currentCpuClock ? ` a ${currentCpuClock}` : '');
  const gpu = slow && slow.gpuPct !== null && slow.gpuPct !== undefined ? `${slow.gpuPct}%` : MISSING;
  const ram = live
    ? `${formatOneDecimal(live.ramUsoGB)} GB de ${formatOneDecimal(live.ramTotalGB)} GB (${formatInt(live.ramPct)}%) · livre ${formatOneDecimal(live.ramLivreGB)} GB`
    : MISSING;
  const procs =
    (processCount === null ? MISSING : formatInt(processCount)) +
    (slow && typeof slow.threads === 'number' && slow.threads !== 0
      ? ` · threads ${formatInt(slow.threads)}`
      : '');
  const lines = [`- CPU: ${cpu}`, `- GPU: ${gpu}`, `- RAM: ${ram}`, `- Processos: ${procs}`];
  if (live && typeof live.discoTotalGB === 'number' && live.discoTotalGB > 0) {
    lines.push(
      `- Disco ${live.discoLetra || 'C:'} ${formatInt(live.discoPct)}% usado · ${formatOneDecimal(live.discoLivreGB)} GB livres`,
    );
  }
  return lines;
}

function monitorPart(m: MonitorInfo | null | undefined): string {
  const parts = [m?.nome, m?.tam, m?.res, m?.hz].filter(isPresent).map(String);
  return parts.length > 0 ? parts.join(' · ') : MISSING;
}

export function gamesLine(games: readonly GameEntry[]): string {
  if (games.length === 0) return 'Nenhum jogo encontrado automaticamente';
  const shown = games
    .slice(0, MESSAGE_GAME_CAP)
    .map((g) => `${g.nome} (${g.plataforma})`)
    .join(', ');
  return games.length > MESSAGE_GAME_CAP ? `${shown} +${games.length - MESSAGE_GAME_CAP}` : shown;
}

// The plain-text analysis the user sends to the service. Asterisks are
// WhatsApp's bold markers; Discord shows them as-is, which is accepted.
export function buildAnalysisMessage(raw: AnalysisInput): string {
  // What the PC reported is cleaned here, at the one door into the message.
  const input: AnalysisInput = {
    ...raw,
    inventory: withSafeTexts(raw.inventory),
    games: withSafeTexts(raw.games),
    scan: withSafeTexts(raw.scan),
    liveSample: withSafeTexts(raw.liveSample),
    slowSample: withSafeTexts(raw.slowSample),
    currentCpuClock: withSafeTexts(raw.currentCpuClock),
  };
  const { plan, inventory: inv, games, diagnosis, scan, currentCpuClock } = input;
  const t = textOrMissing;
  const disks = listOf(inv.disco);
  const volumes = listOf(inv.volumes);
  const monitors = listOf(inv.monitores);
  const adapters = listOf(inv.rede);
  const clock = gpuClockInfo(inv);

  const lines: string[] = [
    '*KOVATUNE · ANÁLISE COMPLETA DO PC*',
    `PC: ${t(inv.host)} (${t(inv.tipo)})`,
    `Data: ${formatMessageDate(input.now)}`,
    '',
    `*Otimização escolhida:* ${plan.nome}`,
    `Chance de melhora no meu PC: ${plan.pct}%`,
    '',
    ...diagnosisLines(diagnosis, scan),
    '',
    '*USO AGORA*',
    ...usageLines(input),
    '',
    '*PROCESSADOR*',
    t(inv.cpu),
  ];
  if (isPresent(inv.cpuNucleosN) && inv.cpuNucleosN !== 0) {
    const threads = isPresent(inv.cpuThreadsN) ? String(inv.cpuThreadsN) : '?';
    lines.push(`- ${inv.cpuNucleosN} núcleos · ${threads} threads`);
  }
  lines.push(
    `- Clock base: ${t(inv.cpuBase)} · atual: ${t(currentCpuClock)}`,
    '',
    '*PLACA DE VÍDEO*',
    t(inv.gpu),
    `- VRAM: ${t(inv.gpuVram)}`,
    `- Clock: ${clock.txt ? clock.txt + (clock.fonte === 'fabrica' ? ' (boost de fábrica)' : '') : MISSING}`,
    `- Driver: ${t(inv.gpuDriver)}${isPresent(inv.gpuDriverData) ? ` (${inv.gpuDriverData})` : ''}`,
  );
  if (isPresent(inv.gpuSoftware)) lines.push(`- Software: ${inv.gpuSoftware}`);
  lines.push(
    '',
    `*PLACA-MÃE:* ${t(inv.placaMae)}`,
    `*BIOS:* ${t(inv.biosVersao)} · último flash ${t(inv.biosData)}`,
    '',
    '*MEMÓRIA RAM*',
    `- ${t(inv.ramTotal)}` +
      (isPresent(inv.ramTipo) ? ` ${inv.ramTipo}` : '') +
      (isPresent(inv.ramModulos) ? ` (${inv.ramModulos})` : ''),
    `- ${t(inv.ramCanais)} · ${t(inv.ramMhz)} atual` +
      (isPresent(inv.ramNominal) && inv.ramNominal !== inv.ramMhz ? ` (nominal ${inv.ramNominal})` : ''),
    '',
    '*ARMAZENAMENTO*',
  );
  if (disks.length === 0) {
    lines.push(`- ${MISSING}`);
  } else {
    for (const d of disks) {
      lines.push(
        `- ${t(d?.tipo)} ${t(d?.nome)} · ${t(d?.tam)}` +
          (isPresent(d?.letras) ? ` · ${d.letras}` : '') +
          (isPresent(d?.livre) ? ` livre ${d.livre}` : ''),
      );
    }
  }
  if (volumes.length > 0) {
    lines.push(
      `- Espaço livre: ${volumes.map((v) => `${v?.letra} ${t(v?.livre)} de ${t(v?.total)}`).join(' · ')}`,
    );
  }
  lines.push(
    '',
    `*MONITOR:* ${monitors.length > 0 ? monitors.map(monitorPart).join(' | ') : MISSING}`,
    `*REDE:* ${adapters.length > 0 ? adapters.map((a) => `${t(a?.tipo)} ${t(a?.vel)}`).join(' | ') : MISSING}`,
    '',
    '*WINDOWS*',
    `- ${t(inv.windows)}${isPresent(inv.windowsBuild) ? ` (build ${inv.windowsBuild})` : ''}`,
    `- Instalado em: ${t(inv.windowsData)}`,
  );
  if (isPresent(inv.ligadoHa)) lines.push(`- Ligado há: ${inv.ligadoHa}`);
  lines.push('', `*JOGOS (${games.length})*`, gamesLine(games));
  return lines.join('\n');
}
