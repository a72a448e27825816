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

/** Starts the clock; returns a function that stops it and lets the
 * animations run freely again. */
export function startMotionClock(periodMs: number, { doc = document, exempt }: MotionClockOptions = {}): () => void {
  if (typeof doc.getAnimations !== 'function') return () => {};
  const isExempt = (anim: Animation): boolean => {
    if (exempt === undefined) return false;
    const target = targetOf(anim);
    return target !== null && target.closest(exempt) !== null;
  };
  // Each held animation's start on the document timeline.
  const origins = new Map<Animation, number>();
  const tick = (): void => {
    const t = doc.timeline?.currentTime;
    if (typeof t !== 'number' || doc.visibilityState === 'hidden') return;
    const live = new Set<Animation>();
    for (const anim of doc.getAnimations()) {
      if (!isEndless(anim)) continue;
      let origin = origins.get(anim);
      if (origin === undefined) {
        const current = anim.currentTime;
        if (anim.playState !== 'running' || typeof current !== 'number' || isExempt(anim)) continue;
        origin = t - current;
        origins.set(anim, origin);
        anim.pause();
      }
      live.add(anim);
      anim.currentTime = t - origin;
    }
    for (const anim of origins.keys()) if (!live.has(anim)) origins.delete(anim);
  };
  const timer = setInterval(tick, periodMs);
  tick();
  return () => {
    clearInterval(timer);
    for (const anim of origins.keys()) anim.play();
    origins.clear();
  };
}
