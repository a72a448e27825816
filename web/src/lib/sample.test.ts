import { describe, expect, it } from 'vitest';
import { sampleGames, sampleLiveSlow, sampleLiveStats, sampleScan } from './sample';

describe('preview samples', () => {
  it('builds a fresh scan of 39 checks with 31 failures on every call', () => {
    const a = sampleScan();
    expect(a).not.toBe(sampleScan());
    expect(a.checks).not.toBe(sampleScan().checks);
    expect([a.checks.length, a.checks.filter((c) => !c.ok).length]).toEqual([39, 31]);
  });

  it('keeps live samples within their ranges', () => {
    for (let i = 0; i < 40; i += 1) {
      const s = sampleLiveStats();
      expect(s.cpu).toBeGreaterThanOrEqual(2);
      expect(s.cpu).toBeLessThanOrEqual(96);
      expect(s.ramUsoGB! + s.ramLivreGB!).toBeCloseTo(15.9, 0);
      const slow = sampleLiveSlow();
      expect(slow.procs).toBeGreaterThanOrEqual(210);
      expect(slow.procs).toBeLessThanOrEqual(218);
    }
  });

  it('lists nine games, two of them on emulators', () => {
    const games = sampleGames();
    expect(games).toHaveLength(9);
    expect(games.filter((g) => g.plataforma === 'Emulador')).toHaveLength(2);
  });
});
