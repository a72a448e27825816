import { formatOneDecimal, gpuClockInfo, isPresent, textOrMissing } from '../../lib/format';
import type { DiskInfo, IconName, LiveStats, PcInventory } from '../../types';

export const MISSING = 'não detectado';

export interface ChipModel {
  text: string;
  tone?: 'red' | 'green';
}

export interface DiskRowModel {
  tipo: string;
  tagClass: 'tag-ssd' | 'tag-hd';
  nome: string;
  size: string;
  usoPct: number;
  sub: string;
}

export interface HardwareCardModel {
  icon: IconName;
  label: string;
  /** Bold value; left out when null. */
  value: string | null;
  /** Pieces drawn in small type after the value. */
  valueSmall: string[];
  chips: ChipModel[];
  subs: string[];
  /** Only the storage card has disk rows (it is the wide card). */
  disks?: DiskRowModel[];
}

function listOf<T>(value: T[] | null | undefined): T[] {
  return Array.isArray(value) ? value : [];
}

function card(icon: IconName, label: string, value: string | null, extra: Partial<HardwareCardModel> = {}): HardwareCardModel {
  return { icon, label, value, valueSmall: [], chips: [], subs: [], ...extra };
}

export function diskRow(d: DiskInfo): DiskRowModel {
  const parts: string[] = [];
  if (isPresent(d.letras)) parts.push(`${d.letras} · `);
  parts.push(isPresent(d.livre) ? `${d.livre} livres` : 'espaço livre não detectado');
  return {
    tipo: textOrMissing(d.tipo),
    tagClass: d.tipo === 'SSD' ? 'tag-ssd' : 'tag-hd',
    nome: textOrMissing(d.nome),
    size: textOrMissing(d.tam) + (isPresent(d.bus) ? ` · ${d.bus}` : ''),
    usoPct: typeof d.usoPct === 'number' && Number.isFinite(d.usoPct) ? d.usoPct : 0,
    sub: parts.join(''),
  };
}

// The ten cards of the hardware section, in their fixed order.
export function hardwareCards(
  inv: PcInventory,
  liveSample: LiveStats | null,
  currentCpuClock: string | null,
): HardwareCardModel[] {
  const t = textOrMissing;

  const cpuChips: ChipModel[] = [];
  if (currentCpuClock) cpuChips.push({ text: `${currentCpuClock} agora`, tone: 'red' });
  if (isPresent(inv.cpuBase)) cpuChips.push({ text: `base ${inv.cpuBase}` });
  if (isPresent(inv.cpuNucleosN) && inv.cpuNucleosN !== 0) {
    const threads = isPresent(inv.cpuThreadsN) ? String(inv.cpuThreadsN) : '';
    cpuChips.push({ text: `${inv.cpuNucleosN} núcleos · ${threads} threads` });
  }

  const clock = gpuClockInfo(inv);
  const gpuChips: ChipModel[] = [];
  if (isPresent(inv.gpuVram)) gpuChips.push({ text: `${inv.gpuVram} VRAM`, tone: 'red' });
  gpuChips.push({
    text: clock.txt ? clock.txt + (clock.fonte === 'fabrica' ? ' boost' : '') : `clock ${MISSING}`,
  });
  const gpuSub =
    `Driver ${t(inv.gpuDriver)}` +
    (isPresent(inv.gpuDriverData) ? ` · ${inv.gpuDriverData}` : '') +
    (isPresent(inv.gpuSoftware) ? ` · ${inv.gpuSoftware}` : '');

  const ramSmall: string[] = [];
  if (isPresent(inv.ramTipo)) ramSmall.push(` ${inv.ramTipo}`);
  if (liveSample) ramSmall.push(` (${formatOneDecimal(liveSample.ramUsoGB)} GB em uso)`);
  const ramChips: ChipModel[] = [];
  if (isPresent(inv.ramCanais)) {
    ramChips.push({ text: String(inv.ramCanais), tone: inv.ramCanais === 'Single Channel' ? 'red' : 'green' });
  }
  ramChips.push({ text: t(inv.ramMhz) });
  if (isPresent(inv.ramModulos)) ramChips.push({ text: String(inv.ramModulos) });
  const ramSubs =
    isPresent(inv.ramNominal) && inv.ramNominal !== inv.ramMhz ? [`Nominal do pente: ${inv.ramNominal}`] : [];

  const winSubs = [`Instalado em ${t(inv.windowsData)}`];
  const winParts: string[] = [];
  if (isPresent(inv.windowsBuild)) winParts.push(`Build ${inv.windowsBuild}`);
  if (isPresent(inv.ligadoHa)) winParts.push(`ligado há ${inv.ligadoHa}`);
  if (winParts.length > 0) winSubs.push(winParts.join(' · '));

  const monitors = listOf(inv.monitores);
  const first = monitors[0];
  const monChips: ChipModel[] = [];
  if (first) {
    if (isPresent(first.res)) monChips.push({ text: String(first.res), tone: 'red' });
    if (isPresent(first.hz)) monChips.push({ text: String(first.hz) });
    if (isPresent(first.tam)) monChips.push({ text: String(first.tam) });
  }
  const monSubs = monitors.length > 1 ? [`+${monitors.length - 1} monitor(es)`] : [];

  const adapter = listOf(inv.rede)[0];

  return [
    card('tipo', 'TIPO', t(inv.tipo), { subs: [`Nome do PC: ${t(inv.host)}`] }),
    card('board', 'PLACA-MÃE', t(inv.placaMae), {
      subs: isPresent(inv.biosFab) ? [`BIOS ${inv.biosFab}`] : [],
    }),
    card('cpu', 'PROCESSADOR', t(inv.cpu), { chips: cpuChips }),
    card('gpu', 'PLACA DE VÍDEO', t(inv.gpu), { chips: gpuChips, subs: [gpuSub] }),
    card('ram', 'MEMÓRIA RAM', t(inv.ramTotal), { valueSmall: ramSmall, chips: ramChips, subs: ramSubs }),
    card('bios', 'BIOS', `Versão ${t(inv.biosVersao)}`, { subs: [`Último flash: ${t(inv.biosData)}`] }),
    card('win', 'WINDOWS', t(inv.windows), { subs: winSubs }),
    card('monitor', 'MONITOR', first ? t(first.nome) : MISSING, { chips: monChips, subs: monSubs }),
    card('disk', 'ARMAZENAMENTO', null, { disks: listOf(inv.disco).filter(Boolean).map(diskRow) }),
    card('net', 'REDE', adapter ? `${t(adapter.tipo)} · ${t(adapter.vel)}` : MISSING, {
      subs: adapter ? [t(adapter.nome)] : [],
    }),
  ];
}
