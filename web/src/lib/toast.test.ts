import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createToastController } from './toast';

describe('toast', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('hides 2600 ms after the last text, restarting on a second call', () => {
    const setText = vi.fn();
    const toast = createToastController(setText);
    toast.show('Análise copiada');
    vi.advanceTimersByTime(2000);
    toast.show('Não foi possível copiar');
    vi.advanceTimersByTime(2599);
    expect(setText).toHaveBeenLastCalledWith('Não foi possível copiar');
    vi.advanceTimersByTime(1);
    expect(setText).toHaveBeenLastCalledWith('');
    expect(setText).toHaveBeenCalledTimes(3);
  });
});
