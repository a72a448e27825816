import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { App } from './App';

// The whole page runs here, loading screen and dashboard: on a busy machine
// that can take longer than the default bound.
describe('App in preview mode', { timeout: 60_000 }, () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.spyOn(Math, 'random').mockReturnValue(0);
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('runs the loading screen on sample data into the dashboard', async () => {
    const { container } = render(<App />);
    expect(screen.getByRole('heading', { level: 1 })).toHaveTextContent('Analisando seu PC');
    expect(container.querySelector('.load-pct')).toHaveTextContent('0%');
    const progress = screen.getByRole('progressbar', { name: 'Progresso da análise' });
    expect(progress).toHaveAttribute('aria-valuenow', '0');
    expect(screen.getByRole('listitem', { current: 'step' })).toHaveTextContent('Lendo placa-mãe e BIOS');
    expect(screen.getByRole('main')).toContainElement(progress);
    expect(container.querySelector('.load-steps li.on')).toHaveTextContent('Lendo placa-mãe e BIOS');
    expect(container.querySelector('.load-bar')).toHaveAttribute('data-drag-region', 'true');
    expect(container.querySelector('.wbtns')).not.toHaveAttribute('data-drag-region');

    await act(() => vi.advanceTimersByTimeAsync(520 * 3));
    expect(container.querySelector('.load-pct')).toHaveTextContent('33%');
    expect(progress).toHaveAttribute('aria-valuenow', '33');
    expect(container.querySelectorAll('.load-steps li.ok .ls-i svg')).toHaveLength(3);

    await act(() => vi.advanceTimersByTimeAsync(4510 - 520 * 3));
    expect(container.querySelector('.load-now')).toHaveTextContent('Análise concluída');
    expect(container.querySelector('.load-pct')).toHaveTextContent('100%');
    expect(progress).toHaveAttribute('aria-valuenow', '100');

    await act(() => vi.advanceTimersByTimeAsync(450));
    expect(container.querySelector('.load.out')).not.toBeNull();

    await act(() => vi.advanceTimersByTimeAsync(520));
    expect(container.querySelector('.load')).toBeNull();
    expect(container.querySelector('.shell')).not.toBeNull();
  });

  it('flips the middle window button in preview only', () => {
    render(<App />);
    const middle = screen.getByTitle('Restaurar');
    fireEvent.click(middle);
    expect(middle).toHaveAttribute('title', 'Maximizar');
    fireEvent.click(middle);
    expect(middle).toHaveAttribute('title', 'Restaurar');
    fireEvent.click(screen.getByTitle('Minimizar'));
    fireEvent.click(screen.getByTitle('Fechar'));
    expect(middle).toHaveAttribute('title', 'Restaurar');
  });
});
