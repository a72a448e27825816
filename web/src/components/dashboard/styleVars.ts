import type { CSSProperties } from 'react';
import { DRAG_REGION_ATTRIBUTE } from '../../lib/shell-api';
import type { Plan } from '../../types';

/** Custom properties for the style sheet (--i, --d, --c1 ...). */
export function vars(values: Record<`--${string}`, string | number>): CSSProperties {
  return values as CSSProperties;
}

export function planVars(plan: Plan, extra: Record<`--${string}`, string | number> = {}): CSSProperties {
  return vars({ '--c1': plan.c1, '--c2': plan.c2, '--rgb': plan.rgb, ...extra });
}

/** Spread onto an element that should move the window when pressed. */
export const dragRegion = { [DRAG_REGION_ATTRIBUTE]: 'true' } as Record<string, string>;
