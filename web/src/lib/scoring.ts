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

// ---- Radar geometry (280 × 216 view box) ----

export const RADAR = { cx: 140, cy: 108, radius: 74, floor: 0.16, labelRadius: 88 } as const;

export interface RadarLabel {
  x: number;
  y: number;
  anchor: 'middle' | 'start' | 'end';
  text: string;
}

export interface RadarGeometry {
  rings: string[];
  axes: { x: number; y: number }[];
  poly: string;
  dots: { x: number; y: number }[];
  labels: RadarLabel[];
}

function tidy(n: number): number {
  // Two decimals are plenty for a 280-unit drawing and keep -0 and
  // floating noise such as 140.00000000000003 out of the markup.
  const r = Math.round(n * 100) / 100;
  return r === 0 ? 0 : r;
}

function pointAt(k: number, n: number, rho: number): { x: number; y: number } {
  // The first axis points straight up; the rest follow clockwise on screen.
  const angle = -Math.PI / 2 + (2 * Math.PI * k) / n;
  return { x: tidy(RADAR.cx + rho * Math.cos(angle)), y: tidy(RADAR.cy + rho * Math.sin(angle)) };
}

function pointsText(points: { x: number; y: number }[]): string {
  return points.map((p) => `${p.x},${p.y}`).join(' ');
}

export function radarGeometry(data: readonly RadarPoint[]): RadarGeometry {
  const n = data.length;
  const around = (rho: (k: number) => number) => data.map((_, k) => pointAt(k, n, rho(k)));
  const rings = [0.25, 0.5, 0.75, 1].map((f) => pointsText(around(() => RADAR.radius * f)));
  const axes = around(() => RADAR.radius);
  const dots = around((k) => RADAR.radius * Math.max(RADAR.floor, data[k].val));
  const labels = around(() => RADAR.labelRadius).map((p, k): RadarLabel => ({
    x: p.x,
    y: tidy(p.y + 3),
    anchor: Math.abs(p.x - RADAR.cx) <= 8 ? 'middle' : p.x > RADAR.cx ? 'start' : 'end',
    text: data[k].label,
  }));
  return { rings, axes, poly: pointsText(dots), dots, labels };
}
