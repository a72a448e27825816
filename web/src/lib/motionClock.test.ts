import { describe, expect, it, vi } from 'vitest';
import { createMotionClock, startMotionClockOnBeat } from './motionClock';
import type { Beat, BeatStep } from './paintBeat';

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
    const target = {
      closest: (sel: string) => (sel.split(', ').includes(`.${this.region}`) ? target : null),
    };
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

describe('createMotionClock', () => {
  it('moves endless animations only at its ticks, on their own time base, and leaves finite ones alone', () => {
    const { doc, timeline, anims, setHidden } = fakeDocument();
    const endless = new FakeAnimation(timeline, 400, Infinity);
    const entry = new FakeAnimation(timeline, 900, 1);
    anims.push(endless, entry);
    const clock = createMotionClock({ doc });
    clock.tick();

    expect(endless.pause).toHaveBeenCalledOnce();
    expect(endless.currentTime).toBe(600);
    expect(entry.pause).not.toHaveBeenCalled();

    timeline.currentTime = 1100; // between ticks: held still
    expect(endless.currentTime).toBe(600);
    timeline.currentTime = 1250;
    clock.tick();
    expect(endless.currentTime).toBe(850);

    setHidden(true); // a hidden page is left frozen
    timeline.currentTime = 2000;
    clock.tick();
    expect(endless.currentTime).toBe(850);
    setHidden(false);
    clock.tick();
    expect(endless.currentTime).toBe(1600);

    clock.release();
    expect(endless.play).toHaveBeenCalledOnce();
  });

  it('leaves the animations of an exempt region running freely', () => {
    const { doc, timeline, anims } = fakeDocument();
    const decoration = new FakeAnimation(timeline, 400, Infinity);
    const spinner = new FakeAnimation(timeline, 400, Infinity, 'load');
    anims.push(decoration, spinner);
    const clock = createMotionClock({ doc, exempt: '.load' });
    clock.tick();

    timeline.currentTime = 1500; // between ticks
    expect(decoration.currentTime).toBe(600);
    expect(spinner.currentTime).toBe(1100);
    clock.tick();
    expect(spinner.pause).not.toHaveBeenCalled();
    expect(spinner.playState).toBe('running');
    clock.release();
    expect(spinner.play).not.toHaveBeenCalled();
  });

  it('moves, at a tick for one paint region, only the animations that lie in it', () => {
    const { doc, timeline, anims } = fakeDocument();
    const top = new FakeAnimation(timeline, 0, Infinity, 'top');
    const hero = new FakeAnimation(timeline, 0, Infinity, 'hero');
    const strip = new FakeAnimation(timeline, 0, Infinity, 'strip'); // counted with the hero
    const glow = new FakeAnimation(timeline, 0, Infinity, 'main'); // in no named region
    anims.push(top, hero, strip, glow);
    const clock = createMotionClock({ doc });

    clock.tick('hero');
    expect([top, hero, strip, glow].map((a) => a.playState)).toEqual(['running', 'paused', 'paused', 'running']);
    timeline.currentTime = 2000;
    clock.tick('rest');
    expect(glow.currentTime).toBe(2000);
    expect(hero.currentTime).toBe(1000); // held until the hero's own tick
    clock.tick('hero');
    expect([hero.currentTime, strip.currentTime]).toEqual([2000, 2000]);
    expect(top.playState).toBe('running');
  });

  it('does nothing where the engine has no animation list', () => {
    const clock = createMotionClock({ doc: {} as Document });
    expect(() => {
      clock.tick();
      clock.release();
    }).not.toThrow();
  });
});

describe('startMotionClockOnBeat', () => {
  it('ticks each region in its step of the beat and asks for a first pass', () => {
    const { doc, timeline, anims } = fakeDocument();
    const lives = new FakeAnimation(timeline, 0, Infinity, 'lives');
    anims.push(lives);
    let step: BeatStep = () => {};
    const beat: Beat = {
      request: vi.fn(),
      add: vi.fn((s: BeatStep) => {
        step = s;
        return () => {
          step = () => {};
        };
      }),
      stop: vi.fn(),
    };
    const stop = startMotionClockOnBeat(beat, { doc });
    expect(beat.request).toHaveBeenCalledOnce();
    step('top');
    expect(lives.playState).toBe('running');
    step('lives');
    expect(lives.playState).toBe('paused');
    stop();
    expect(lives.playState).toBe('running');
    timeline.currentTime = 5000;
    step('lives'); // removed from the beat
    expect(lives.playState).toBe('running');
  });
});
