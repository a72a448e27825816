import { cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { LivePill } from './LiveCard';

afterEach(cleanup);

describe('LivePill', () => {
  // The fill spans the whole bar and is slid left by what is missing, so a
  // figure outside 0..100 must not slide it right (a gap at the bar's left)
  // or past its left end.
  it.each([
    [42.5, 'translateX(-57.5%)'],
    [0, 'translateX(-100%)'],
    [100, 'translateX(0%)'],
    [130, 'translateX(0%)'],
    [-5, 'translateX(-100%)'],
    [Number.NaN, 'translateX(-100%)'],
  ])('fills the bar for %s %%', (width, transform) => {
    const { container } = render(<LivePill pill={{ color: '#ef4444', label: 'CPU ', value: '-', width }} />);
    const fill = container.querySelector<HTMLElement>('.pbar > *');
    expect(fill?.style.transform).toBe(transform);
  });
});
