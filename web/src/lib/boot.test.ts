import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  acceptGames,
  acceptInventory,
  acceptScan,
  fetchStartupData,
  progressPercent,
  runLoadingSequence,
  statusText,
  type StartupData,
} from './boot';
import type { Phase } from '../types';

const data: StartupData = { inventory: { host: 'PC' }, games: [], scan: null };

/** Records every change with the fake clock's time since start. */
function recorder() {
  const start = Date.now();
  const log: string[] = [];
  const at = () => Date.now() - start;
  return {
    log,
    target: {
      setStep: (s: number) => log.push(`${at()} step ${s}`),
      setPhase: (p: Phase) => log.push(`${at()} ${p}`),
      setData: () => log.push(`${at()} data`),
    },
  };
}

function dataAfter(ms: number): () => Promise<StartupData> {
  return () => new Promise((resolve) => setTimeout(() => resolve(data), ms));
}

describe('loading sequence', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.spyOn(Math, 'random').mockReturnValue(0);
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('paces the steps by the clock when the data is ready early', async () => {
    const { log, target } = recorder();
    runLoadingSequence(target, dataAfter(100));
    await vi.advanceTimersByTimeAsync(10_000);
    expect(log).toEqual([
      '0 step 0',
      '100 data',
      ...[1, 2, 3, 4, 5, 6, 7, 8].map((s) => `${s * 520} step ${s}`),
      '4510 step 9',
      '4960 out',
      '5480 app',
    ]);
  });

  it.each([
    // data arrival → finish (step 9): max(350, 4800 − elapsed) after it
    [4400, 4800],
    [4600, 4950],
    [6000, 6350],
  ])('waits for data arriving at %i ms and finishes at %i ms', async (arrival, finish) => {
    const { log, target } = recorder();
    runLoadingSequence(target, dataAfter(arrival));
    await vi.advanceTimersByTimeAsync(20_000);
    expect(log.slice(-4)).toEqual([
      `${arrival} data`,
      `${finish} step 9`,
      `${finish + 450} out`,
      `${finish + 970} app`,
    ]);
  });

  it('touches nothing after being cancelled', async () => {
    const { log, target } = recorder();
    const cancel = runLoadingSequence(target, dataAfter(3000));
    await vi.advanceTimersByTimeAsync(1000);
    cancel();
    const before = log.length;
    await vi.advanceTimersByTimeAsync(20_000);
    expect(log).toHaveLength(before);
  });

  it('answers from the sample data after 300 to 1000 ms outside the shell', async () => {
    let result: StartupData | undefined;
    void fetchStartupData().then((d) => (result = d));
    await vi.advanceTimersByTimeAsync(299);
    expect(result).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1);
    expect(result!.inventory.tipo).toBe('Desktop');
    expect(result!.games).toHaveLength(9);
    expect(result!.scan!.checks).toHaveLength(39);
  });
});

describe('loading screen figures', () => {
  it('shows only the ten listed percentages', () => {
    expect([0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10].map(progressPercent)).toEqual([
      0, 11, 22, 33, 44, 56, 67, 78, 89, 100, 100,
    ]);
  });

  it.each([
    [0, 'Lendo placa-mãe e BIOS'],
    [8, 'Calculando pontos a melhorar'],
    [9, 'Análise concluída'],
  ])('status of step %i is %j', (step, text) => {
    expect(statusText(step)).toBe(text);
  });
});

describe('start-up results', () => {
  it.each([
    [null, {}],
    ['texto', {}],
    [[1, 2], {}],
    [42, {}],
    [{ host: 'X' }, { host: 'X' }],
  ])('inventory %j → %j', (value, accepted) => {
    expect(acceptInventory(value)).toEqual(accepted);
  });

  it.each([
    [{ nome: 'A', plataforma: 'Steam' }, []],
    [null, []],
    ['jogos', []],
    [
      [null, { nome: '', plataforma: 'Steam' }, { plataforma: 'Epic' }, 'x', { nome: 'B', plataforma: 'Riot' }],
      [{ nome: 'B', plataforma: 'Riot' }],
    ],
  ])('games %j → %j', (value, accepted) => {
    expect(acceptGames(value)).toEqual(accepted);
  });

  it.each([
    [null, null],
    [[], null],
    [{ checks: { cat: 'rede', ok: true } }, null],
    [{ checks: null, procs: 200 }, null],
    [{ procs: 200 }, null],
    [{ checks: [], procs: 200 }, { checks: [], procs: 200 }],
  ])('scan %j → %j', (value, accepted) => {
    expect(acceptScan(value)).toEqual(accepted);
  });
});
