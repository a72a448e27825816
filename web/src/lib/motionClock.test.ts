import { afterEach, describe, expect, it, vi } from 'vitest';
import { startMotionClock } from './motionClock';

// A stand-in for the engine: animations with a play state and a current time
// that advances with the timeline only while they run.
class FakeAnimation {
  playState: 'running' | 'paused' = 'running';
  private pausedAt: number | null = null;
  constructor(
    private readonly timeline: { currentTime: number },
    private readonly start: number,
    readonly iterations: number,
    private readonly region = 'dashboard',
  ) {}
  get currentTime(): number {
    return this.pausedAt ?? this.timeline.currentTime - this.start;
  }
  set currentTime(v: number) {
    this.pausedAt = v;
  }
  get effect() {
    // Stands in for the element the animation moves: it lies in one named
    // region of the page.
    const target = { closest: (sel: string) => (sel === `.${this.region}` ? target : null) };
    return { getComputedTiming: () => ({ iterations: this.iterations }), target };
  }
  pause = vi.fn(() => {
    this.pausedAt = this.currentTime;
    this.playState = 'paused';
  });
  play = vi.fn(() => {
    this.playState = 'running';
  });
}

function fakeDocument() {
  const timeline = { currentTime: 1000 };
  const anims: FakeAnimation[] = [];
  const doc = { timeline, visibilityState: 'visible', getAnimations: () => anims };
  return { doc: doc as unknown as Document, timeline, anims, setHidden: (h: boolean) => (doc.visibilityState = h ? 'hidden' : 'visible') };
}

describe('startMotionClock', () => {
  afterEach(() => vi.useRealTimers());

  it('moves endless animations only at its ticks, on their own time base, and leaves finite ones alone', () => {
    vi.useFakeTimers();
    const { doc, timeline, anims, setHidden } = fakeDocument();
    const endless = new FakeAnimation(timeline, 400, Infinity);
    const entry = new FakeAnimation(timeline, 900, 1);
    anims.push(endless, entry);
    const stop = startMotionClock(250, { doc });

    expect(endless.pause).toHaveBeenCalledOnce();
    expect(endless.currentTime).toBe(600);
    expect(entry.pause).not.toHaveBeenCalled();

    timeline.currentTime = 1100; // between ticks: held still
    expect(endless.currentTime).toBe(600);
    timeline.currentTime = 1250;
    vi.advanceTimersByTime(250);
    expect(endless.currentTime).toBe(850);

    setHidden(true); // a hidden page is left frozen
    timeline.currentTime = 2000;
    vi.advanceTimersByTime(250);
    expect(endless.currentTime).toBe(850);
    setHidden(false);
    vi.advanceTimersByTime(250);
    expect(endless.currentTime).toBe(1600);

    stop();
    expect(endless.play).toHaveBeenCalledOnce();
    timeline.currentTime = 3000;
    vi.advanceTimersByTime(1000);
    expect(endless.currentTime).toBe(1600); // no more ticks after stop
  });

  it('leaves the animations of an exempt region running freely', () => {
    vi.useFakeTimers();
    const { doc, timeline, anims } = fakeDocument();
    const decoration = new FakeAnimation(timeline, 400, Infinity);
    const spinner = new FakeAnimation(timeline, 400, Infinity, 'load');
    anims.push(decoration, spinner);
    const stop = startMotionClock(1000, { doc, exempt: '.load' });

    timeline.currentTime = 1500; // between ticks
    expect(decoration.currentTime).toBe(600);
    expect(spinner.currentTime).toBe(1100);
    vi.advanceTimersByTime(1000);
    expect(spinner.pause).not.toHaveBeenCalled();
    expect(spinner.playState).toBe('running');
    stop();
    expect(spinner.play).not.toHaveBeenCalled();
  });

  it('does nothing where the engine has no animation list', () => {
    const stop = startMotionClock(250, { doc: {} as Document });
    expect(() => stop()).not.toThrow();
  });
});
