import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PAINT_FRAMES, PAINT_REGIONS, createBeat, regionOf, type PaintRegion } from './paintBeat';

// Frames run only when the test says so, as the engine runs them: every
// callback asked for before a frame runs in it, those asked for during it
// wait for the next one.
function frames() {
  let queue: Array<() => void> = [];
  return {
    frame: (cb: () => void) => queue.push(cb),
    runFrame() {
      const now = queue;
      queue = [];
      now.forEach((cb) => cb());
    },
    pending: () => queue.length,
  };
}

describe('regionOf', () => {
  it.each([
    ['<header class="top"><b id="t">x</b></header>', 'top'],
    ['<div class="lives"><div class="lc"><span id="t"></span></div></div>', 'lives'],
    ['<section class="hero"><i id="t"></i></section>', 'hero'],
    ['<section class="strip" id="t"></section>', 'hero'],
    ['<div class="hw"><b id="t"></b></div>', 'hw'],
    ['<nav class="side"><span id="t"></span></nav>', 'side'],
    ['<div class="main" id="t"></div>', 'rest'],
  ])('places %s in %s', (html, region) => {
    document.body.innerHTML = html;
    expect(regionOf(document.getElementById('t'))).toBe(region);
  });

  it('places no element in rest', () => {
    expect(regionOf(null)).toBe('rest');
  });
});

describe('createBeat', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('walks the regions frame by frame, each region once', () => {
    const f = frames();
    const beat = createBeat({ frame: f.frame });
    const seen: Array<[number, PaintRegion]> = [];
    let frameNo = 0;
    beat.add((region) => seen.push([frameNo, region]));
    beat.request();
    expect(seen).toEqual([]); // nothing before the first frame
    while (f.pending() > 0) {
      frameNo += 1;
      f.runFrame();
    }
    expect(seen).toEqual(PAINT_FRAMES.flatMap((regions, i) => regions.map((region) => [i + 1, region])));
    expect(seen.map(([, region]) => region).sort()).toEqual([...PAINT_REGIONS].sort());
    beat.stop();
  });

  it('runs a pass asked for during a pass once that pass ends, and only one', () => {
    const f = frames();
    const beat = createBeat({ frame: f.frame });
    const regions: PaintRegion[] = [];
    beat.add((region) => regions.push(region));
    beat.request();
    f.runFrame();
    beat.request();
    beat.request();
    for (let i = 0; i < 3 * PAINT_FRAMES.length; i++) f.runFrame();
    expect(regions).toEqual([...PAINT_FRAMES.flat(), ...PAINT_FRAMES.flat()]);
    beat.stop();
  });

  it('starts a pass of its own when none was asked for in a while, and none once stopped', () => {
    const f = frames();
    const beat = createBeat({ frame: f.frame, fallbackMs: 1250 });
    const step = vi.fn();
    beat.add(step);
    vi.advanceTimersByTime(1249);
    expect(f.pending()).toBe(0);
    vi.advanceTimersByTime(1);
    expect(f.pending()).toBe(1);
    for (let i = 0; i < PAINT_FRAMES.length; i++) f.runFrame();
    expect(step).toHaveBeenCalledTimes(PAINT_REGIONS.length);

    // Requests closer together than the fallback leave it waiting.
    beat.request();
    vi.advanceTimersByTime(1000);
    for (let i = 0; i < PAINT_FRAMES.length; i++) f.runFrame();
    beat.request();
    vi.advanceTimersByTime(1000);
    for (let i = 0; i < PAINT_FRAMES.length; i++) f.runFrame();
    expect(step).toHaveBeenCalledTimes(3 * PAINT_REGIONS.length);

    beat.stop();
    vi.advanceTimersByTime(10_000);
    beat.request();
    while (f.pending() > 0) f.runFrame();
    expect(step).toHaveBeenCalledTimes(3 * PAINT_REGIONS.length);
  });

  it('rests while the page is hidden and walks again when it shows', () => {
    let state: DocumentVisibilityState = 'visible';
    const visibility = vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => state);
    const f = frames();
    const beat = createBeat({ frame: f.frame, fallbackMs: 1250 });
    state = 'hidden';
    vi.advanceTimersByTime(10_000);
    expect(f.pending()).toBe(0);
    state = 'visible';
    document.dispatchEvent(new Event('visibilitychange'));
    expect(f.pending()).toBe(1);
    beat.stop();
    visibility.mockRestore();
  });

  it('no longer runs a removed step', () => {
    const f = frames();
    const beat = createBeat({ frame: f.frame });
    const kept = vi.fn();
    const removed = vi.fn();
    beat.add(kept);
    const remove = beat.add(removed);
    remove();
    beat.request();
    while (f.pending() > 0) f.runFrame();
    expect(kept).toHaveBeenCalledTimes(PAINT_REGIONS.length);
    expect(removed).not.toHaveBeenCalled();
    beat.stop();
  });
});
