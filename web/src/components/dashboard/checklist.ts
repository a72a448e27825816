import { formatInt, isPresent, platformRank, textOrMissing } from '../../lib/format';
import type { Diagnosis, GameEntry, PcInventory, PlanKey } from '../../types';

export interface CheckRowModel {
  ok: boolean;
  text: string;
}

export function gamesCheckText(games: readonly GameEntry[]): string {
  const n = games.length;
  let text = `${n} ${n === 1 ? 'jogo encontrado' : 'jogos encontrados'}`;
  if (n > 0) {
    text += `: ${games.slice(0, 3).map((g) => g.nome).join(', ')}${n > 3 ? '...' : ''}`;
  }
  return text;
}

// The seven rows of the confirm modal. Rows 6 and 7 always pass: they are
// reassurance, not checks.
export function confirmChecklist(
  inv: PcInventory,
  games: readonly GameEntry[],
  diagnosis: Diagnosis | null,
  plan: PlanKey,
): CheckRowModel[] {
  const t = textOrMissing;
  return [
    {
      ok: isPresent(inv.windows) && /1[01]/.test(String(inv.windows)),
      text: `Windows compatível: ${t(inv.windows)}`,
    },
    { ok: isPresent(inv.cpu), text: `Processador identificado: ${t(inv.cpu)}` },
    { ok: isPresent(inv.gpu), text: `Placa de vídeo identificada: ${t(inv.gpu)}` },
    {
      ok: isPresent(inv.ramTotal),
      text: `Memória: ${t(inv.ramTotal)} · ${t(inv.ramCanais)} · ${t(inv.ramMhz)}`,
    },
    diagnosis
      ? { ok: true, text: `${formatInt(diagnosis.itens)} pontos para melhorar encontrados` }
      : { ok: false, text: 'Verificação do sistema indisponível' },
    { ok: true, text: gamesCheckText(games) },
    {
      ok: true,
      text:
        plan === 'omega'
          ? 'Aplicação injetável: sem formatar e sem perder arquivos'
          : 'Aplicação 100% remota, com você acompanhando',
    },
  ];
}

/** Games by platform order; within a platform the host's order is kept. */
export function displayGames(games: readonly GameEntry[]): GameEntry[] {
  return games
    .map((g, i) => ({ g, i, r: platformRank(g.plataforma) }))
    .sort((a, b) => a.r - b.r || a.i - b.i)
    .map((x) => x.g);
}

export function gameDelayMs(position: number): number {
  return Math.min(position, 20) * 35;
}
