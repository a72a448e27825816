import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { LiveStats } from '../types';
import {
  appendCapped,
  applySlow,
  currentCpuClock,
  emptyHistory,
  nextSparkGradientId,
  processCount,
  procsChartMax,
  ramFreeChartMax,
  sparkGeometry,
  startLivePolling,
} from './live';
import { liveSlow as slow, liveStats as stats } from './liveFixtures';
import { createLiveStore } from './liveStore';

describe('appendCapped', () => {
  it('keeps only the last 60 values', () => {
    const full = Array.from({ length: 60 }, (_, i) => i);
    const next = appendCapped(full, 60);
    expect(next).toHaveLength(60);
    expect(next[0]).toBe(1);
    expect(next[59]).toBe(60);
    expect(full).toHaveLength(60);
  });
});

describe('applySlow', () => {
  it('leaves the GPU history alone when the driver reports no GPU load', () => {
    const h = { ...emptyHistory(), gpu: [5, 6] };
    const next = applySlow(h, slow({ gpuPct: null }));
    expect(next.gpu).toEqual([5, 6]);
    expect(next.procs).toEqual([214]);
  });
});

describe('derived values', () => {
  it.each([
    [slow({ cpuMhz: 4100 }), '3.8 GHz', '4.1 GHz'],
    [slow({ cpuMhz: 0 }), '3.8 GHz', '3.8 GHz'],
    [slow({ cpuMhz: null }), '', null],
    [null, null, null],
  ])('currentCpuClock(%j, cpuAtual %j) is %j', (s, atual, expected) => {
    expect(currentCpuClock(s, { cpuAtual: atual })).toBe(expected);
  });

  it.each([
    [slow({ procs: 230 }), { checks: [], procs: 214 }, 230],
    [slow({ procs: null }), { checks: [], procs: 214 }, 214],
    [null, null, null],
  ])('processCount falls back from the slow sample to the scan', (s, scan, expected) => {
    expect(processCount(s, scan)).toBe(expected);
  });

  it.each([
    [[120, 312, 200], 312],
    [[120, 240], 250],
    [[], 250],
  ])('process chart maximum of %j is %d', (list, max) => {
    expect(procsChartMax(list)).toBe(max);
  });

  it.each([
    [null, 16],
    [{ ramTotalGB: 0 }, 16],
    [{ ramTotalGB: 31.9 }, 31.9],
  ])('RAM-free chart maximum for %j is %d', (sample, max) => {
    expect(ramFreeChartMax(sample)).toBe(max);
  });
});

describe('sparkGeometry', () => {
  it.each([
    [[], 'M0.0,60.0 L300.0,60.0'],
    [[50], 'M0.0,33.0 L300.0,33.0'],
    [[0, 100, 150, -5], 'M0.0,60.0 L100.0,6.0 L200.0,6.0 L300.0,60.0'],
  ])('draws %j across the full width', (history, line) => {
    const g = sparkGeometry(history, 100);
    expect(g.line).toBe(line);
    expect(g.area).toBe(`${line} L300,64 L0.0,64 Z`);
  });

  it('spans the full width with 60 values and puts the end dot at the last value', () => {
    const g = sparkGeometry(Array.from({ length: 60 }, (_, i) => (i === 59 ? 100 : 0)), 100);
    expect(g.x0).toBe(0);
    expect(g.line.endsWith('L300.0,6.0')).toBe(true);
    expect(g.dotBottomPct).toBeCloseTo(((64 - 6) / 64) * 100);
  });

  it('treats a zero maximum as 1', () => {
    expect(sparkGeometry([0, 0], 0).line).toBe('M0.0,60.0 L300.0,60.0');
  });

  it('gives every chart its own gradient id', () => {
    const a = nextSparkGradientId();
    const b = nextSparkGradientId();
    expect(a).toMatch(/^sg\d+$/);
    expect(Number(b.slice(2))).toBe(Number(a.slice(2)) + 1);
  });
});

describe('startLivePolling', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('polls at start, then every second and every five seconds', async () => {
    let n = 0;
    const fast = vi.fn(async () => stats(++n));
    const slowFetch = vi.fn(async () => slow({ procs: 200 + n }));
    const store = createLiveStore();
    const stop = startLivePolling(store, fast, slowFetch);
    await vi.advanceTimersByTimeAsync(0);
    expect(fast).toHaveBeenCalledTimes(1);
    expect(slowFetch).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(fast).toHaveBeenCalledTimes(61);
    expect(slowFetch).toHaveBeenCalledTimes(13);
    // 61 answers: the first one has dropped out.
    const now = store.current();
    expect(now.history.cpu).toHaveLength(60);
    expect(now.history.cpu[0]).toBe(2);
    expect(now.history.cpu[59]).toBe(61);
    expect(now.liveSample?.cpu).toBe(61);
    expect(now.history.procs).toHaveLength(13);
    stop();
  });

  it('applies answers in arrival order without losing appends, and ignores empty ones', async () => {
    const pending: Array<(v: LiveStats | null) => void> = [];
    const fast = () => new Promise<LiveStats | null>((resolve) => pending.push(resolve));
    const store = createLiveStore();
    const stop = startLivePolling(store, fast, async () => null);
    await vi.advanceTimersByTimeAsync(2000);
    expect(pending).toHaveLength(3);
    pending[2](stats(30));
    pending[0](stats(10));
    pending[1](null);
    await vi.advanceTimersByTimeAsync(0);
    expect(store.current().history.cpu).toEqual([30, 10]);
    expect(store.current().liveSample?.cpu).toBe(10);
    expect(store.current().slowSample).toBeNull();
    stop();
  });

  it('asks nothing while the document is hidden, and both at once when it shows again', async () => {
    let state: DocumentVisibilityState = 'visible';
    const visibility = vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => state);
    const fast = vi.fn(async () => stats(1));
    const slowFetch = vi.fn(async () => slow({ procs: 1 }));
    const stop = startLivePolling(createLiveStore(), fast, slowFetch);
    state = 'hidden';
    document.dispatchEvent(new Event('visibilitychange'));
    await vi.advanceTimersByTimeAsync(60_000);
    expect(fast).toHaveBeenCalledTimes(1);
    expect(slowFetch).toHaveBeenCalledTimes(1);
    state = 'visible';
    document.dispatchEvent(new Event('visibilitychange'));
    expect(fast).toHaveBeenCalledTimes(2);
    expect(slowFetch).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(5000);
    expect(fast).toHaveBeenCalledTimes(7);
    expect(slowFetch).toHaveBeenCalledTimes(3);
    stop();
    visibility.mockRestore();
  });

  it('stops polling and drops late answers once stopped', async () => {
    let resolveLate: (v: LiveStats) => void = () => {};
    const fast = vi.fn(() => new Promise<LiveStats>((r) => (resolveLate = r)));
    const store = createLiveStore();
    const stop = startLivePolling(store, fast, async () => null);
    stop();
    resolveLate(stats(1));
    await vi.advanceTimersByTimeAsync(5000);
    expect(fast).toHaveBeenCalledTimes(1);
    expect(store.current().liveSample).toBeNull();
  });
});
