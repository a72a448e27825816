// The endless decorations (pulse, blink, ring ticks, sheen…) move in steps,
// but a running CSS animation still keeps the engine's rendering loop going
// at its full frame rate; without a compositor every one of those frames
// costs a style pass and often a repaint. Holding them paused and moving them
// to where the document timeline says they should be at a slower tick
// keeps their keyframes and timing and lets the page render only at those
// ticks. Finite animations (entries, bars filling) are left alone, and so is
// everything while the page is hidden.

type Clocked = { anim: Animation; origin: number };

function isEndless(anim: Animation): boolean {
  const timing = anim.effect?.getComputedTiming();
  return timing !== undefined && timing.iterations === Infinity;
}

/** Starts the clock; returns a function that stops it and lets the
 * animations run freely again. */
export function startMotionClock(periodMs: number, doc: Document = document): () => void {
  if (typeof doc.getAnimations !== 'function') return () => {};
  const held = new Map<Animation, Clocked>();
  const now = (): number | null => {
    const t = doc.timeline?.currentTime;
    return typeof t === 'number' ? t : null;
  };
  const tick = (): void => {
    const t = now();
    if (t === null || doc.visibilityState === 'hidden') return;
    const live = new Set<Animation>();
    for (const anim of doc.getAnimations()) {
      if (!isEndless(anim)) continue;
      live.add(anim);
      let entry = held.get(anim);
      if (entry === undefined) {
        if (anim.playState !== 'running') continue;
        const current = anim.currentTime;
        if (typeof current !== 'number') continue;
        entry = { anim, origin: t - current };
        held.set(anim, entry);
        anim.pause();
      }
      anim.currentTime = t - entry.origin;
    }
    for (const anim of held.keys()) if (!live.has(anim)) held.delete(anim);
  };
  const timer = setInterval(tick, periodMs);
  tick();
  return () => {
    clearInterval(timer);
    for (const { anim } of held.values()) anim.play();
    held.clear();
  };
}
