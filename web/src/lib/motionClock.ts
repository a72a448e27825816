// A running CSS animation keeps the engine's rendering loop going at its full
// frame rate; without a compositor every one of those frames costs a style
// pass and often a repaint of the dashboard. Holding the endless decorations
// (pulse, blink, ring ticks, sheen…) paused and moving them to where the
// document timeline says they should be at a slower tick keeps their
// keyframes and timing and lets the page render only at those ticks.
// Finite animations (entries, bars filling) are left alone, and so is
// everything while the page is hidden.
//
// Some endless animations must not be sampled: a spinner that turns more
// than half a turn between ticks seems to turn backwards. Those inside an
// element matching `exempt` keep running freely.

import { regionOf, type Beat, type PaintRegion } from './paintBeat';

function isEndless(anim: Animation): boolean {
  const timing = anim.effect?.getComputedTiming();
  return timing !== undefined && timing.iterations === Infinity;
}

function targetOf(anim: Animation): Element | null {
  const effect = anim.effect as KeyframeEffect | null;
  return effect?.target ?? null;
}

export interface MotionClockOptions {
  doc?: Document;
  /** Selector of the regions whose animations are never held. */
  exempt?: string;
}

export interface MotionClock {
  /** Moves the held animations to where the timeline says they should be:
   * those in `region` only, or all of them. */
  tick(region?: PaintRegion): void;
  /** Lets every held animation run freely again. */
  release(): void;
}

export function createMotionClock({ doc = document, exempt }: MotionClockOptions = {}): MotionClock {
  if (typeof doc.getAnimations !== 'function') return { tick() {}, release() {} };
  const isExempt = (anim: Animation): boolean => {
    if (exempt === undefined) return false;
    const target = targetOf(anim);
    return target !== null && target.closest(exempt) !== null;
  };
  // Each held animation's start on the document timeline and its region.
  const held = new Map<Animation, { origin: number; region: PaintRegion }>();
  return {
    tick(region) {
      const t = doc.timeline?.currentTime;
      if (typeof t !== 'number' || doc.visibilityState === 'hidden') return;
      const seen = new Set<Animation>();
      for (const anim of doc.getAnimations()) {
        if (!isEndless(anim)) continue;
        let entry = held.get(anim);
        if (entry === undefined) {
          const current = anim.currentTime;
          if (anim.playState !== 'running' || typeof current !== 'number' || isExempt(anim)) continue;
          const where = regionOf(targetOf(anim));
          if (region !== undefined && where !== region) continue;
          entry = { origin: t - current, region: where };
          held.set(anim, entry);
          anim.pause();
        } else if (region !== undefined && entry.region !== region) {
          continue;
        }
        seen.add(anim);
        anim.currentTime = t - entry.origin;
      }
      for (const [anim, entry] of held) {
        if ((region === undefined || entry.region === region) && !seen.has(anim)) held.delete(anim);
      }
    },
    release() {
      for (const anim of held.keys()) anim.play();
      held.clear();
    },
  };
}

/** Runs the clock on a beat: the animations of each region move in that
 * region's frame. Returns a function that stops it and lets them run freely. */
export function startMotionClockOnBeat(beat: Beat, options: MotionClockOptions = {}): () => void {
  const clock = createMotionClock(options);
  const remove = beat.add((region) => clock.tick(region));
  beat.request();
  return () => {
    remove();
    clock.release();
  };
}
