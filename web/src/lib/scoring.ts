import type {
  Category,
  CategoryBar,
  CategoryTally,
  Diagnosis,
  RadarPoint,
  ScanReport,
  StatusBand,
} from '../types';

export const categoryTable: readonly Category[] = [
  { id: 'jogos', nome: 'Jogos' },
  { id: 'sistema', nome: 'Sistema' },
  { id: 'privacidade', nome: 'Privacidade' },
  { id: 'rede', nome: 'Rede' },
  { id: 'memoria', nome: 'Memória' },
  { id: 'boot', nome: 'Inicialização' },
  { id: 'disco', nome: 'Disco' },
  { id: 'energia', nome: 'Energia' },
];

/** The categories with no checks, shown while there is no diagnosis. */
export const emptyTallies: readonly CategoryTally[] = categoryTable.map((c) => ({
  ...c,
  total: 0,
  falhas: 0,
  ratio: 1,
}));

function count(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}

/**
 * The score reflects only how crowded the PC is (60 to 220 processes mapped
 * onto 15..24); the checks feed the counts and the per-area tallies.
 */
export function scoreForProcesses(procs: unknown): number {
  const f = Math.min(1, Math.max(0, (count(procs) - 60) / 160));
  return Math.floor(15 + 9 * f + 0.5);
}

/** No diagnosis without a scan whose checks are a non-empty list. */
export function computeDiagnosis(scan: ScanReport | null | undefined): Diagnosis | null {
  if (!scan || !Array.isArray(scan.checks) || scan.checks.length === 0) return null;
  const checks = scan.checks.filter(
    (c): c is NonNullable<typeof c> => c !== null && c !== undefined,
  );
  const cats: CategoryTally[] = categoryTable.map((category) => {
    const own = checks.filter((c) => c.cat === category.id);
    const total = own.length;
    const falhas = own.filter((c) => c.ok !== true).length;
    return { ...category, total, falhas, ratio: total > 0 ? (total - falhas) / total : 1 };
  });
  const ajustes = cats.reduce((sum, t) => sum + t.falhas, 0);
  return {
    score: scoreForProcesses(scan.procs),
    itens: ajustes + count(scan.startup) + count(scan.tempArquivos),
    ajustes,
    areas: cats.filter((t) => t.falhas > 0).length,
    cats,
  };
}

export function statusBand(score: number | null | undefined): StatusBand {
  if (typeof score !== 'number') return { txt: 'Sem verificação', cls: 'st-gray', cor: '#96969f' };
  return { txt: 'Crítico', cls: 'st-red', cor: '#ef4444' };
}

/** Share of failed checks as a coloured bar with a 4 % stub when empty. */
export function categoryBar(tally: Pick<CategoryTally, 'total' | 'falhas'>): CategoryBar {
  const pct = tally.total > 0 ? Math.floor((tally.falhas / tally.total) * 100 + 0.5) : 0;
  const cor = pct >= 70 ? '#ef4444' : pct >= 40 ? '#f5b83d' : pct > 0 ? '#f87171' : '#22c55e';
  const label =
    tally.falhas > 0 ? `${tally.falhas} ${tally.falhas === 1 ? 'ponto' : 'pontos'}` : 'ok';
  return { pct, cor, width: Math.max(4, pct), label };
}

/** The tallies shown by the panel: the diagnosis's, or all-clear rows. */
export function displayTallies(diagnosis: Diagnosis | null | undefined): readonly CategoryTally[] {
  return diagnosis ? diagnosis.cats : emptyTallies;
}

export function radarData(diagnosis: Diagnosis | null | undefined): RadarPoint[] {
  if (!diagnosis) return categoryTable.map((c) => ({ label: c.nome, val: 0 }));
  return diagnosis.cats.map((t) => ({ label: t.nome, val: t.ratio }));
}
