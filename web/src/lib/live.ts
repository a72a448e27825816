import type { IconName, LiveHistory, LiveMonitor, LiveSlow, LiveStats, PcInventory, ScanReport } from '../types';
import { average, formatGHz, formatInt, formatOneDecimal, textOrMissing } from './format';

export const HISTORY_CAP = 60;
export const FAST_POLL_MS = 1000;
export const SLOW_POLL_MS = 5000;

export function emptyHistory(): LiveHistory {
  return { cpu: [], ram: [], livre: [], disco: [], gpu: [], procs: [] };
}

export function appendCapped(list: readonly number[], value: number, cap: number = HISTORY_CAP): number[] {
  const next = [...list, value];
  return next.length > cap ? next.slice(next.length - cap) : next;
}

// A poll answer worth applying: an object with at least one member.
export function isUsableAnswer(answer: unknown): answer is Record<string, unknown> {
  return typeof answer === 'object' && answer !== null && !Array.isArray(answer) && Object.keys(answer).length > 0;
}

// The host writes a value that is not a finite number as null; such a value
// has no place on a chart, so it is left out of the history.
function appendValue(list: number[], value: number | null | undefined): number[] {
  return typeof value === 'number' && Number.isFinite(value) ? appendCapped(list, value) : list;
}

export function applyFast(history: LiveHistory, s: LiveStats): LiveHistory {
  return {
    ...history,
    cpu: appendValue(history.cpu, s.cpu),
    ram: appendValue(history.ram, s.ramPct),
    livre: appendValue(history.livre, s.ramLivreGB),
    disco: appendValue(history.disco, s.discoPct),
  };
}

export function applySlow(history: LiveHistory, s: LiveSlow): LiveHistory {
  return {
    ...history,
    gpu: appendValue(history.gpu, s.gpuPct),
    procs: appendValue(history.procs, s.procs),
  };
}

export function initialLiveMonitor(): LiveMonitor {
  return { liveSample: null, slowSample: null, history: emptyHistory() };
}

export type Fetcher<T> = () => Promise<T | null | undefined>;

/** Where the polling puts its answers (a LiveStore). */
export interface LiveSink {
  addFast(sample: LiveStats): void;
  addSlow(sample: LiveSlow): void;
}

// Polls both live commands on fixed timers from the start. Polls are not
// chained to their answers: a slow host may have several in flight, and each
// answer is folded into the sink when it arrives, so no append is lost. While
// the document is hidden (the window minimized) no tick asks anything, so the
// host runs no sampler or slow-sample script for nobody; both ask at once when
// it shows again. Returns the function that stops it; later answers are dropped.
export function startLivePolling(
  sink: LiveSink,
  fetchFast: Fetcher<LiveStats>,
  fetchSlow: Fetcher<LiveSlow>,
  doc: Document = document,
): () => void {
  let alive = true;
  const hidden = () => doc.visibilityState === 'hidden';
  const poller =
    <T>(fetch: Fetcher<T>, add: (answer: T) => void) =>
    () => {
      if (hidden()) return;
      fetch().then(
        (answer) => {
          if (alive && isUsableAnswer(answer)) add(answer as unknown as T);
        },
        () => {},
      );
    };
  const pollFast = poller(fetchFast, (answer) => sink.addFast(answer));
  const pollSlow = poller(fetchSlow, (answer) => sink.addSlow(answer));
  pollFast();
  pollSlow();
  const fastTimer = setInterval(pollFast, FAST_POLL_MS);
  const slowTimer = setInterval(pollSlow, SLOW_POLL_MS);
  const onVisibility = () => {
    pollFast();
    pollSlow();
  };
  doc.addEventListener('visibilitychange', onVisibility);
  return () => {
    alive = false;
    doc.removeEventListener('visibilitychange', onVisibility);
    clearInterval(fastTimer);
    clearInterval(slowTimer);
  };
}

// ---- derived values -------------------------------------------------------

export function isNonZeroNumber(v: unknown): v is number {
  return typeof v === 'number' && Number.isFinite(v) && v !== 0;
}

/** The slow sample's clock when it has one, else the inventory's reading. */
export function currentCpuClock(slow: LiveSlow | null, inventory: PcInventory): string | null {
  if (slow && isNonZeroNumber(slow.cpuMhz)) return formatGHz(slow.cpuMhz);
  const atual = inventory.cpuAtual;
  return typeof atual === 'string' && atual !== '' ? atual : null;
}

export function processCount(slow: LiveSlow | null, scan: ScanReport | null): number | null {
  if (slow && typeof slow.procs === 'number') return slow.procs;
  if (scan && typeof scan.procs === 'number') return scan.procs;
  return null;
}

export function largest(list: readonly number[]): number {
  return list.length === 0 ? 0 : Math.max(...list);
}

export function procsChartMax(procs: readonly number[]): number {
  return Math.max(250, largest(procs));
}

export function ramFreeChartMax(sample: { ramTotalGB?: number | null } | null | undefined): number {
  const total = sample?.ramTotalGB;
  return isNonZeroNumber(total) ? total : 16;
}

// ---- sparkline arithmetic ---------------------------------------------------

export const SPARK_W = 300;
export const SPARK_H = 64;

export function sparkPoints(history: readonly number[]): number[] {
  if (history.length >= 2) return [...history];
  if (history.length === 1) return [history[0], history[0]];
  return [0, 0];
}

export function sparkY(v: number, maximum: number): number {
  const m = maximum === 0 ? 1 : maximum;
  return 60 - (Math.min(maximum, Math.max(0, v)) / m) * 54;
}

export interface SparkGeometry {
  line: string;
  area: string;
  x0: number;
  lastY: number;
  // Bottom offset of the end dot, per cent of the box height.
  dotBottomPct: number;
}

export function sparkGeometry(history: readonly number[], maximum: number): SparkGeometry {
  const pts = sparkPoints(history);
  const n = pts.length;
  const step = SPARK_W / Math.max(1, Math.min(59, n - 1));
  const x0 = SPARK_W - (n - 1) * step;
  const coords = pts.map((v, k) => `${(x0 + k * step).toFixed(1)},${sparkY(v, maximum).toFixed(1)}`);
  const line = coords.map((c, k) => (k === 0 ? 'M' : 'L') + c).join(' ');
  const area = `${line} L300,64 L${x0.toFixed(1)},64 Z`;
  const lastY = sparkY(pts[n - 1], maximum);
  return { line, area, x0, lastY, dotBottomPct: ((SPARK_H - lastY) / SPARK_H) * 100 };
}

let sparkCounter = 0;
// Each chart needs its own gradient id within the page.
export function nextSparkGradientId(): string {
  sparkCounter += 1;
  return `sg${sparkCounter}`;
}

// ---- cards and pills ----------------------------------------------------------

export interface LiveCardModel {
  index: number;
  icon: IconName;
  color: string;
  title: string;
  value: string;
  unit: string;
  subtitle: string;
  history: number[];
  maximum: number;
}

export interface LivePillModel {
  color: string;
  label: string;
  value: string;
  /** Unrounded per cent for the mini bar. */
  width: number;
}

function hasNumber(v: number | null | undefined): v is number {
  return typeof v === 'number' && Number.isFinite(v);
}

export function liveCards(
  live: LiveMonitor,
  inventory: PcInventory,
  cpuClock: string | null,
  procs: number | null,
): LiveCardModel[] {
  const { liveSample: s, slowSample: slow, history } = live;
  const gpuPct = slow?.gpuPct;
  const gpuKnown = gpuPct !== null && gpuPct !== undefined;
  const threads = slow?.threads;
  return [
    {
      index: 3,
      icon: 'cpu',
      color: '#ef4444',
      title: 'CPU',
      value: s ? formatInt(s.cpu) : '-',
      unit: '%',
      subtitle:
        (cpuClock ? `${cpuClock} agora · ` : '') +
        `média ${formatInt(average(history.cpu))}% · pico ${formatInt(largest(history.cpu))}%`,
      history: history.cpu,
      maximum: 100,
    },
    {
      index: 4,
      icon: 'gpu',
      color: '#a855f7',
      title: 'GPU',
      value: gpuKnown ? String(gpuPct) : '-',
      unit: '%',
      subtitle: gpuKnown
        ? `uso 3D · ${textOrMissing(inventory.gpuVram)} de VRAM`
        : 'uso não disponível neste driver',
      history: history.gpu,
      maximum: 100,
    },
    {
      index: 5,
      icon: 'ram',
      color: '#22c55e',
      title: 'MEMÓRIA',
      value: s ? formatInt(s.ramPct) : '-',
      unit: '%',
      subtitle: s
        ? `${formatOneDecimal(s.ramUsoGB)} GB em uso de ${formatOneDecimal(s.ramTotalGB)} GB`
        : '-',
      history: history.ram,
      maximum: 100,
    },
    {
      index: 6,
      icon: 'disk',
      color: '#3b82f6',
      title: `DISCO ${s?.discoLetra || 'C:'}`,
      value: s ? formatInt(s.discoPct) : '-',
      unit: '%',
      subtitle: s ? `${formatOneDecimal(s.discoLivreGB)} GB livres` : '-',
      history: history.disco,
      maximum: 100,
    },
    {
      index: 7,
      icon: 'pulse',
      color: '#f5b83d',
      title: 'RAM LIVRE',
      value: s ? formatOneDecimal(s.ramLivreGB) : '-',
      unit: 'GB',
      subtitle: s ? `${formatInt(s.ramPct)}% em uso` : '-',
      history: history.livre,
      maximum: ramFreeChartMax(s),
    },
    {
      index: 8,
      icon: 'list',
      color: '#f87171',
      title: 'PROCESSOS',
      value: procs === null ? '-' : formatInt(procs),
      unit: '',
      subtitle: isNonZeroNumber(threads) ? `${formatInt(threads)} threads ativas` : 'abertos agora',
      history: history.procs,
      maximum: procsChartMax(history.procs),
    },
  ];
}

export function livePills(live: LiveMonitor): LivePillModel[] {
  const s = live.liveSample;
  const gpu = live.slowSample?.gpuPct;
  const gpuKnown = gpu !== null && gpu !== undefined;
  return [
    {
      color: '#ef4444',
      label: 'CPU ',
      value: s ? `${formatInt(s.cpu)}%` : '-',
      width: s && hasNumber(s.cpu) ? s.cpu : 0,
    },
    { color: '#a855f7', label: 'GPU ', value: gpuKnown ? `${gpu}%` : '-', width: gpuKnown ? gpu : 0 },
    {
      color: '#22c55e',
      label: 'RAM ',
      value: s ? `${formatInt(s.ramPct)}%` : '-',
      width: s && hasNumber(s.ramPct) ? s.ramPct : 0,
    },
  ];
}
