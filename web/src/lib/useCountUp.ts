import { useEffect, useState } from 'react';

export function easeOutCubic(u: number): number {
  return 1 - (1 - u) ** 3;
}

// Value shown at `elapsed` ms of a count from 0 to `target`.
export function countUpValue(target: number, elapsed: number, duration: number): number {
  const u = duration > 0 ? Math.min(1, Math.max(0, elapsed / duration)) : 1;
  return Math.round(target * easeOutCubic(u));
}

function prefersReducedMotion(): boolean {
  return typeof window !== 'undefined' && typeof window.matchMedia === 'function'
    ? window.matchMedia('(prefers-reduced-motion: reduce)').matches
    : false;
}

// Counts from 0 up to the target on animation frames. A new target restarts
// from 0; a missing target keeps whatever is shown.
export function useCountUp(target: number | null | undefined, duration = 1400): number {
  const [shown, setShown] = useState(0);
  useEffect(() => {
    if (target === null || target === undefined || !Number.isFinite(target)) return;
    // Someone who asked for less motion sees the final figure at once.
    if (prefersReducedMotion()) {
      setShown(Math.round(target));
      return;
    }
    setShown(0);
    const start = performance.now();
    let frame = 0;
    const tick = (now: number) => {
      const u = duration > 0 ? Math.min(1, (now - start) / duration) : 1;
      setShown(countUpValue(target, now - start, duration));
      if (u < 1) frame = requestAnimationFrame(tick);
    };
    frame = requestAnimationFrame(tick);
    return () => cancelAnimationFrame(frame);
  }, [target, duration]);
  return shown;
}
