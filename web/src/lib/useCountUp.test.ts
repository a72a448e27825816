import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { countUpValue, useCountUp } from './useCountUp';

describe('count-up', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it.each([
    [0, 0],
    [700, 88],
    [1400, 100],
    [5000, 100],
  ])('eases out: at %d ms of 1400 a count to 100 shows %d', (elapsed, shown) => {
    expect(countUpValue(100, elapsed, 1400)).toBe(shown);
  });

  it('counts again from 0 when the target changes and keeps its value without one', async () => {
    const { result, rerender } = renderHook(({ target }: { target: number | null }) => useCountUp(target, 1000), {
      initialProps: { target: 24 as number | null },
    });
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1100);
    });
    expect(result.current).toBe(24);
    rerender({ target: 80 });
    expect(result.current).toBeLessThan(24);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1100);
    });
    expect(result.current).toBe(80);
    rerender({ target: null });
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1100);
    });
    expect(result.current).toBe(80);
  });

  it('shows the final figure at once when less motion is asked for', () => {
    const matchMedia = (query: string) => ({ matches: query.includes('reduce'), media: query }) as MediaQueryList;
    Object.defineProperty(window, 'matchMedia', { configurable: true, value: matchMedia });
    try {
      const { result } = renderHook(() => useCountUp(4859, 1800));
      expect(result.current).toBe(4859);
    } finally {
      Reflect.deleteProperty(window, 'matchMedia');
    }
  });

  it('cancels the pending frame on unmount', () => {
    const cancel = vi.spyOn(globalThis, 'cancelAnimationFrame');
    const { unmount } = renderHook(() => useCountUp(50));
    unmount();
    expect(cancel).toHaveBeenCalled();
  });
});
