// The endless decorations (pulse, blink, ring ticks, sheen…) move in steps,
// but a running CSS animation still keeps the engine's rendering loop going
// at its full frame rate; without a compositor every one of those frames
// costs a style pass and often a repaint. Holding them paused and moving them
// to where the document timeline says they should be at a slower tick
// keeps their keyframes and timing and lets the page render only at those
// ticks. Finite animations (entries, bars filling) are left alone, and so is
// everything while the page is hidden.

function isEndless(anim: Animation): boolean {
  const timing = anim.effect?.getComputedTiming();
  return timing !== undefined && timing.iterations === Infinity;
}

/** Starts the clock; returns a function that stops it and lets the
 * animations run freely again. */
export function startMotionClock(periodMs: number, doc: Document = document): () => void {
  if (typeof doc.getAnimations !== 'function') return () => {};
  // Each held animation's start on the document timeline.
  const origins = new Map<Animation, number>();
  const tick = (): void => {
    const t = doc.timeline?.currentTime;
    if (typeof t !== 'number' || doc.visibilityState === 'hidden') return;
    const live = new Set<Animation>();
    for (const anim of doc.getAnimations()) {
      if (!isEndless(anim)) continue;
      live.add(anim);
      let origin = origins.get(anim);
      if (origin === undefined) {
        const current = anim.currentTime;
        if (anim.playState !== 'running' || typeof current !== 'number') continue;
        origin = t - current;
        origins.set(anim, origin);
        anim.pause();
      }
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
