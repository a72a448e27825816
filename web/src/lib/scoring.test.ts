import { describe, expect, it } from 'vitest';
import {
  categoryBar,
  computeDiagnosis,
  radarData,
  radarGeometry,
  scoreForProcesses,
  statusBand,
} from './scoring';
import { sampleScan } from './sample';
import type { CheckResult, ScanReport } from '../types';

function scanOf(checks: CheckResult[], extra: Partial<ScanReport> = {}): ScanReport {
  return { checks, tempArquivos: 10, tempMB: 5, startup: 2, procs: 100, ...extra };
}

describe('score', () => {
  it.each([
    [214, 24],
    [212, 24],
    [211, 23],
    [140, 20],
    [139, 19],
    [69, 16],
    [68, 15],
    [60, 15],
    [0, 15],
    [null, 15],
    [undefined, 15],
    [5000, 24],
  ])('procs %j → %i', (procs, score) => {
    expect(scoreForProcesses(procs)).toBe(score);
  });
});

describe('computeDiagnosis', () => {
  it.each([[null], [{ checks: [] }], [{ checks: 'x' as unknown as CheckResult[], procs: 200 }]])(
    'gives none for %j',
    (scan) => {
      expect(computeDiagnosis(scan as ScanReport | null)).toBeNull();
    },
  );

  it('scores the sample scan as the dashboard expects', () => {
    const d = computeDiagnosis(sampleScan())!;
    expect([d.score, d.ajustes, d.areas, d.itens]).toEqual([24, 31, 8, 4859]);
    expect(d.cats.map((t) => t.id)).toEqual([
      'jogos', 'sistema', 'privacidade', 'rede', 'memoria', 'boot', 'disco', 'energia',
    ]);
    expect(d.cats[0]).toEqual({ id: 'jogos', nome: 'Jogos', total: 7, falhas: 6, ratio: 1 / 7 });
  });

  it('keeps an all-pass scan critical with only the counters as items', () => {
    const d = computeDiagnosis(scanOf([{ cat: 'rede', ok: true }, { cat: 'boot', ok: true }]))!;
    expect(d).toMatchObject({ score: 17, ajustes: 0, areas: 0, itens: 12 });
    expect(statusBand(d.score)).toEqual({ txt: 'Crítico', cls: 'st-red', cor: '#ef4444' });
  });

  it('counts unknown categories nowhere and a missing ok as a failure', () => {
    const d = computeDiagnosis(
      scanOf([{ cat: 'foo', ok: false }, { cat: 'rede' } as CheckResult], {
        startup: null,
        tempArquivos: undefined,
      }),
    )!;
    expect(d.cats.filter((t) => t.total > 0)).toEqual([
      { id: 'rede', nome: 'Rede', total: 1, falhas: 1, ratio: 0 },
    ]);
    expect(d.cats.find((t) => t.id === 'jogos')!.ratio).toBe(1);
    expect(d).toMatchObject({ ajustes: 1, areas: 1, itens: 1 });
  });

  it('reads no score as "Sem verificação"', () => {
    expect(statusBand(null)).toEqual({ txt: 'Sem verificação', cls: 'st-gray', cor: '#96969f' });
  });
});

describe('category bar', () => {
  it.each([
    [3, 2, 67, '#f5b83d', 67, '2 pontos'],
    [4, 3, 75, '#ef4444', 75, '3 pontos'],
    [6, 1, 17, '#f87171', 17, '1 ponto'],
    [5, 2, 40, '#f5b83d', 40, '2 pontos'],
    [10, 7, 70, '#ef4444', 70, '7 pontos'],
    [4, 0, 0, '#22c55e', 4, 'ok'],
    [0, 0, 0, '#22c55e', 4, 'ok'],
  ])('%i checks, %i failed → %i %s', (total, falhas, pct, cor, width, label) => {
    expect(categoryBar({ total, falhas })).toEqual({ pct, cor, width, label });
  });
});

describe('radar', () => {
  it('draws eight axes clockwise from the top with the 0.16 floor', () => {
    const g = radarGeometry(radarData(null));
    expect(g.axes[0]).toEqual({ x: 140, y: 34 });
    expect(g.axes[2]).toEqual({ x: 214, y: 108 });
    expect(g.rings[3].split(' ')).toHaveLength(8);
    expect(g.poly.split(' ')[0]).toBe('140,96.16');
    expect(g.labels.map((l) => l.anchor)).toEqual([
      'middle', 'start', 'start', 'start', 'middle', 'end', 'end', 'end',
    ]);
    expect(g.labels[0]).toMatchObject({ x: 140, y: 23, text: 'Jogos' });
  });

  it('puts a fully passing category on the rim', () => {
    const d = computeDiagnosis(scanOf([{ cat: 'jogos', ok: true }]))!;
    expect(radarGeometry(radarData(d)).dots[0]).toEqual({ x: 140, y: 34 });
  });
});
