import { useEffect, useState } from 'react';
import { formatInt } from '../../lib/format';
import { useCountUp } from '../../lib/useCountUp';
import { vars } from './styleVars';

export const SCORE_CIRCUMFERENCE = 2 * Math.PI * 72;
export const PLAN_CIRCUMFERENCE = 2 * Math.PI * 30;

// True once `delayMs` has passed since mount, so the arc's first draw is
// empty and the style's transition animates it to its value.
function useStarted(delayMs: number): boolean {
  const [started, setStarted] = useState(false);
  useEffect(() => {
    const timer = setTimeout(() => setStarted(true), delayMs);
    return () => clearTimeout(timer);
  }, [delayMs]);
  return started;
}

export function scoreDashOffset(score: number | null, started: boolean): number {
  if (score === null) return SCORE_CIRCUMFERENCE;
  const s = started ? score : 0;
  return SCORE_CIRCUMFERENCE * (1 - s / 100);
}

export function ScoreRing({ score, color }: { score: number | null; color: string }) {
  const started = useStarted(150);
  const shown = useCountUp(score, 1400);
  return (
    <div className="ring" style={vars({ '--rc': color })}>
      {/* The ticks turn in a box of their own: a transform animated on an
          SVG shape runs on the renderer's main thread, on an HTML box it runs
          on the compositor. */}
      <span className="ring-spin" aria-hidden="true">
        <svg viewBox="0 0 180 180">
          <circle className="ring-ticks" cx="90" cy="90" r="86" />
        </svg>
      </span>
      <svg viewBox="0 0 180 180" aria-hidden="true">
        <defs>
          <linearGradient id="rgrad" x1="0" y1="0" x2="1" y2="1">
            <stop offset="0" stopColor={color} />
            <stop offset="1" stopColor="#7f1d1d" />
          </linearGradient>
        </defs>
        <circle className="ring-bg" cx="90" cy="90" r="72" />
        <circle
          className="ring-fg"
          cx="90"
          cy="90"
          r="72"
          stroke="url(#rgrad)"
          strokeDasharray={SCORE_CIRCUMFERENCE}
          strokeDashoffset={scoreDashOffset(score, started)}
        />
      </svg>
      <div className="ring-c">
        <b>{score === null ? '--' : shown}</b>
        <span>de 100</span>
      </div>
    </div>
  );
}

export function CountUpNumber({ value }: { value: number | null }) {
  const shown = useCountUp(value, 1800);
  return <b className="big-n">{value === null ? '-' : formatInt(shown)}</b>;
}

export function PlanRing({ pct }: { pct: number }) {
  const started = useStarted(200);
  const shown = useCountUp(pct, 1600);
  const s = started ? pct : 0;
  return (
    <div className="pring">
      <svg viewBox="0 0 72 72" aria-hidden="true">
        <circle className="pr-bg" cx="36" cy="36" r="30" />
        <circle
          className="pr-fg"
          cx="36"
          cy="36"
          r="30"
          strokeDasharray={PLAN_CIRCUMFERENCE}
          strokeDashoffset={PLAN_CIRCUMFERENCE * (1 - s / 100)}
        />
      </svg>
      <b>{shown}%</b>
    </div>
  );
}
