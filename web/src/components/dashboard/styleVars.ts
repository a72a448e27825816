import type { CSSProperties } from 'react';
import type { Plan } from '../../types';

/** Custom properties for the style sheet (--i, --d, --c1 ...). */
export function vars(values: Record<`--${string}`, string | number>): CSSProperties {
  return values as CSSProperties;
}

export function planVars(plan: Plan, extra: Record<`--${string}`, string | number> = {}): CSSProperties {
  return vars({ '--c1': plan.c1, '--c2': plan.c2, '--rgb': plan.rgb, ...extra });
}
