import { invokeWithFallback } from './invoke';
import { sampleGames, sampleInventory, sampleScan } from './sample';
import type { GameEntry, PcInventory, Phase, ScanReport } from '../types';

export const loadingSteps: readonly string[] = [
  'Lendo placa-mãe e BIOS',
  'Identificando processador',
  'Analisando placa de vídeo e driver',
  'Medindo memória RAM',
  'Mapeando SSD e HD',
  'Detectando monitor e rede',
  'Procurando jogos em todas as plataformas',
  'Verificando o sistema',
  'Calculando pontos a melhorar',
];

export const LAST_STEP = loadingSteps.length - 1; // 8
export const FINISHED_STEP = LAST_STEP + 1; // 9

export const STEP_MIN_MS = 520;
export const STEP_SPREAD_MS = 260;
export const FINISH_DELAY_MS = 350;
export const MIN_LOADING_MS = 4800;
export const OUT_DELAY_MS = 450;
export const APP_DELAY_MS = 520;

/** Progress shown for a step: one of 0, 11, 22, …, 89, 100. */
export function progressPercent(step: number): number {
  return Math.round((Math.min(step, FINISHED_STEP) / FINISHED_STEP) * 100);
}

export function statusText(step: number): string {
  return step < FINISHED_STEP ? loadingSteps[step] ?? '' : 'Análise concluída';
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export function acceptInventory(value: unknown): PcInventory {
  return isObject(value) ? (value as PcInventory) : {};
}

/** Only entries with a name survive; the host's order is kept. */
export function acceptGames(value: unknown): GameEntry[] {
  if (!Array.isArray(value)) return [];
  return value.filter(
    (g): g is GameEntry => isObject(g) && typeof g.nome === 'string' && g.nome !== '',
  );
}

export function acceptScan(value: unknown): ScanReport | null {
  return isObject(value) && Array.isArray(value.checks) ? (value as unknown as ScanReport) : null;
}

export interface StartupData {
  inventory: PcInventory;
  games: GameEntry[];
  scan: ScanReport | null;
}

/** The three start-up calls, together; taken only once all have answered. */
export async function fetchStartupData(): Promise<StartupData> {
  const [inventory, games, scan] = await Promise.all([
    invokeWithFallback<unknown>('sys_info', {}, sampleInventory),
    invokeWithFallback<unknown>('games_list', [], sampleGames),
    invokeWithFallback<unknown>('scan_pc', null, sampleScan),
  ]);
  return {
    inventory: acceptInventory(inventory),
    games: acceptGames(games),
    scan: acceptScan(scan),
  };
}

export interface BootTarget {
  setStep(step: number): void;
  setPhase(phase: Phase): void;
  setData(data: StartupData): void;
}

/**
 * The loading screen's timed sequence. The steps are paced by the clock
 * alone; only the finish waits for the data, and never shows the dashboard
 * sooner than 4.8 s after start. Returns a cancel that stops every pending
 * change (the component's alive flag).
 */
export function runLoadingSequence(
  target: BootTarget,
  fetchData: () => Promise<StartupData> = fetchStartupData,
): () => void {
  let alive = true;
  const timers = new Set<ReturnType<typeof setTimeout>>();
  const later = (ms: number, fn: () => void) => {
    const id = setTimeout(() => {
      timers.delete(id);
      if (alive) fn();
    }, ms);
    timers.add(id);
  };

  const t0 = Date.now();
  let ready = false;
  let onReady: (() => void) | null = null;

  fetchData().then(
    (data) => {
      if (!alive) return;
      target.setData(data);
      ready = true;
      onReady?.();
    },
    () => {
      // fetchStartupData never rejects; a custom fetcher that does is
      // treated as all three calls having failed.
      if (!alive) return;
      target.setData({ inventory: {}, games: [], scan: null });
      ready = true;
      onReady?.();
    },
  );

  const finish = () => {
    target.setStep(FINISHED_STEP);
    later(OUT_DELAY_MS, () => {
      target.setPhase('out');
      later(APP_DELAY_MS, () => target.setPhase('app'));
    });
  };

  const show = (step: number) => {
    target.setStep(step);
    if (step < LAST_STEP) {
      later(STEP_MIN_MS + Math.random() * STEP_SPREAD_MS, () => show(step + 1));
    } else if (ready) {
      later(FINISH_DELAY_MS, finish);
    } else {
      onReady = () =>
        later(Math.max(FINISH_DELAY_MS, MIN_LOADING_MS - (Date.now() - t0)), finish);
    }
  };
  show(0);

  return () => {
    alive = false;
    timers.forEach(clearTimeout);
    timers.clear();
  };
}
