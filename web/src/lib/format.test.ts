import { describe, expect, it } from 'vitest';
import {
  average,
  formatGHz,
  formatInt,
  formatOneDecimal,
  formatSizeMB,
  gpuClockInfo,
  isPresent,
  platformRank,
  sortGamesForDisplay,
  textOrMissing,
} from './format';
import { factoryBoostTable, findPlan, platformBadge, planTable } from './tables';

describe('textOrMissing / isPresent', () => {
  it.each([
    [0, '0', true],
    ['  ', 'não detectado', false],
    ['', 'não detectado', false],
    [null, 'não detectado', false],
    [undefined, 'não detectado', false],
    [' RX 580 ', ' RX 580 ', true],
    [false, 'false', true],
  ])('%j → %j', (value, text, present) => {
    expect(textOrMissing(value)).toBe(text);
    expect(isPresent(value)).toBe(present);
  });
});

describe('number formatters', () => {
  it.each([
    [formatInt, 4859, '4.859'],
    [formatInt, 4817, '4.817'],
    [formatInt, 12.5, '13'],
    [formatInt, 999, '999'],
    [formatInt, 1234567, '1.234.567'],
    [formatInt, null, '-'],
    [formatInt, Number.NaN, '-'],
    [formatInt, '12', '-'],
    [formatOneDecimal, 7.3, '7,3'],
    [formatOneDecimal, 15, '15,0'],
    [formatOneDecimal, 1234.56, '1.234,6'],
    [formatOneDecimal, undefined, '-'],
    [formatSizeMB, 1023, '1.023 MB'],
    [formatSizeMB, 1024, '1,0 GB'],
    [formatSizeMB, 1260, '1,2 GB'],
    [formatSizeMB, null, '- MB'],
  ])('%o(%j) → %j', (fn, value, text) => {
    expect((fn as (v: unknown) => string)(value)).toBe(text);
  });

  it.each([
    [2000, '2.0 GHz'],
    [2250, '2.25 GHz'],
    [3900, '3.9 GHz'],
    [4000, '4.0 GHz'],
    [1284, '1.28 GHz'],
    [0, null],
    [-5, null],
    [null, null],
  ])('formatGHz(%j) → %j', (mhz, text) => {
    expect(formatGHz(mhz)).toBe(text);
  });

  it.each([
    [[], 0],
    [[4], 4],
    [[1, 2, 6], 3],
  ])('average(%j) → %j', (list, mean) => {
    expect(average(list)).toBe(mean);
  });
});

describe('gpuClockInfo', () => {
  it.each([
    ['AMD Radeon RX 5700 XT', '1.91 GHz'],
    ['Radeon RX 580 2048SP', '1.28 GHz'],
    ['AMD Radeon RX 570', '1.24 GHz'],
    ['Radeon RX 7900 XTX', '2.5 GHz'],
    ['Intel(R) Arc(TM) A770 Graphics', '2.4 GHz'],
  ])('factory boost of %j is %j', (gpu, txt) => {
    expect(gpuClockInfo({ gpu })).toEqual({ txt, fonte: 'fabrica' });
  });

  it.each([
    ['Radeon RX 5700 XT', 4],
    ['rx 580 2048 sp', 0],
    ['Radeon RX 570', 6],
  ])('%j takes table row %i (0-based)', (gpu, index) => {
    expect(factoryBoostTable.findIndex((r) => r.pattern.test(gpu))).toBe(index);
  });

  it.each([
    [{ gpu: 'NVIDIA GeForce RTX 3060' }, { txt: null, fonte: null }],
    [{}, { txt: null, fonte: null }],
    [{ gpu: 'NVIDIA GeForce RTX 3060', gpuClock: '1.9 GHz' }, { txt: '1.9 GHz', fonte: 'real' }],
    [
      { gpu: 'RX 580', gpuClock: '1.2 GHz', gpuClockMax: '1.4 GHz' },
      { txt: '1.2 GHz (máx 1.4 GHz)', fonte: 'real' },
    ],
  ])('%j → %j', (inventory, info) => {
    expect(gpuClockInfo(inventory)).toEqual(info);
  });

  it('shows every factory clock as tabled', () => {
    expect(factoryBoostTable).toHaveLength(35);
    expect(factoryBoostTable.map((r) => formatGHz(r.mhz)).slice(0, 7)).toEqual(
      ['1.28', '1.34', '1.84', '1.56', '1.91', '1.73', '1.24'].map((t) => `${t} GHz`),
    );
  });
});

describe('platforms and plans', () => {
  it.each([
    ['Emulador', 0],
    ['PC', 14],
    ['Nintendo', 99],
    [undefined, 99],
  ])('platformRank(%j) → %i', (platform, rank) => {
    expect(platformRank(platform)).toBe(rank);
  });

  it('gives an unknown platform the PC badge and sorts it after PC, keeping host order', () => {
    expect(platformBadge('Nintendo')).toEqual({ cor: '#2a2a33', txt: 'PC' });
    const games = [
      { nome: 'A', plataforma: 'Nintendo' },
      { nome: 'B', plataforma: 'PC' },
      { nome: 'C', plataforma: 'Steam' },
      { nome: 'D', plataforma: 'Emulador' },
      { nome: 'E', plataforma: 'Steam' },
    ];
    expect(sortGamesForDisplay(games).map((g) => g.nome).join('')).toBe('DCEBA');
  });

  it('falls back to the first plan for an unknown key', () => {
    expect(planTable.map((p) => p.key)).toEqual(['omega', 'turbo', 'start']);
    expect(findPlan('turbo').pct).toBe(82);
    expect(findPlan('nope').key).toBe('omega');
    expect(planTable.every((p) => p.itens.length === 6)).toBe(true);
  });
});
