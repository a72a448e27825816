import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { emptyHistory } from '../../lib/live';
import { createLiveStore, type LiveStore } from '../../lib/liveStore';
import { sampleGames, sampleInventory, sampleScan } from '../../lib/sample';
import { computeDiagnosis } from '../../lib/scoring';
import { useToast } from '../../lib/toast';
import type { GameEntry, LiveMonitor, OpenModal, PcInventory, PlanKey, ScanReport } from '../../types';
import { Dashboard } from './Dashboard';

const liveSample = {
  cpu: 12.4,
  ramTotalGB: 15.9,
  ramUsoGB: 7.3,
  ramLivreGB: 8.6,
  ramPct: 46,
  discoLetra: 'C:',
  discoPct: 29,
  discoLivreGB: 317.1,
  discoTotalGB: 446.6,
};

const withSamples: LiveMonitor = {
  liveSample,
  slowSample: { cpuMhz: 4100, gpuPct: 7, procs: 214, threads: 2950 },
  history: { ...emptyHistory(), cpu: [10, 20], procs: [212, 214] },
};
const noSamples: LiveMonitor = { liveSample: null, slowSample: null, history: emptyHistory() };

interface HarnessProps {
  inventory?: PcInventory;
  games?: GameEntry[];
  scan?: ScanReport | null;
  live?: LiveMonitor | LiveStore;
  modal?: OpenModal;
}

function Harness({
  inventory = sampleInventory(),
  games = sampleGames(),
  scan = sampleScan(),
  live = withSamples,
  modal = null,
}: HarnessProps) {
  const [selectedPlan, setSelectedPlan] = useState<PlanKey>('omega');
  const [openModal, setOpenModal] = useState<OpenModal>(modal);
  const [toastText, showToast] = useToast();
  const [store] = useState(() => ('addFast' in live ? live : createLiveStore(live)));
  return (
    <Dashboard
      inventory={inventory}
      games={games}
      scan={scan}
      diagnosis={computeDiagnosis(scan)}
      live={store}
      maximized
      onToggleMaximized={() => {}}
      selectedPlan={selectedPlan}
      onSelectPlan={setSelectedPlan}
      openModal={openModal}
      onOpenModal={setOpenModal}
      toastText={toastText}
      showToast={showToast}
    />
  );
}

const q = (sel: string) => document.querySelector(sel) as HTMLElement;
const dialog = () => screen.getByRole('dialog');
const qa = (sel: string) => Array.from(document.querySelectorAll<HTMLElement>(sel));

// Every test renders the whole dashboard: on a busy machine that can take
// longer than the default bound.
const generous = { timeout: 60_000 };

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  Reflect.deleteProperty(navigator, 'clipboard');
});

describe('Dashboard', generous, () => {
  it('shows the diagnosis of the sample PC', async () => {
    render(<Harness />);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(2000);
    });
    expect(q('.ring-c b')).toHaveTextContent('24');
    expect(q('#rgrad stop')).toHaveAttribute('stop-color', '#ef4444');
    const C = 2 * Math.PI * 72;
    expect(Number(q('.ring-fg').getAttribute('stroke-dashoffset'))).toBeCloseTo(C * 0.76);
    expect(q('.chip-st')).toHaveClass('st-red');
    expect(q('.chip-st')).toHaveTextContent('Crítico');
    expect(q('.hero-txt h1')).toHaveTextContent('Seu PC tem muito desempenho escondido');
    expect(q('.hero-txt p')).toHaveTextContent(
      'A verificação encontrou 4.859 pontos para melhorar em 8 áreas do sistema. Escolha a otimização',
    );
    expect(q('.big-n')).toHaveTextContent('4.859');
    expect(qa('.sc').map((c) => c.textContent)).toEqual([
      '4.817arquivos temporários · 1,2 GB',
      '31ajustes de sistema',
      '11na inicialização',
      '214processos abertos',
    ]);
    expect(qa('.dg-t b').map((b) => b.textContent)).toEqual([
      '6 pontos',
      '5 pontos',
      '5 pontos',
      '4 pontos',
      '3 pontos',
      '4 pontos',
      '2 pontos',
      '2 pontos',
    ]);
    expect(qa('.dg').map((d) => d.style.getPropertyValue('--d'))).toEqual(
      [300, 370, 440, 510, 580, 650, 720, 790].map((ms) => `${ms}ms`),
    );
    expect(qa('.gm-b').map((b) => b.textContent)).toEqual(['EM', 'EM', 'ST', 'RG', 'EP', 'XB', 'MS', 'R*', 'RB']);
    expect(qa('.pill b').map((b) => b.textContent)).toEqual(['12%', '7%', '46%']);
    expect(qa('.lc-v').map((v) => v.textContent)).toEqual(['12%', '7%', '46%', '29%', '8,6GB', '214']);
    expect(qa('.lc-s')[0]).toHaveTextContent('4.1 GHz agora · média 15% · pico 20%');
    expect(qa('.plan').map((p) => p.className)).toEqual(['plan best sel', 'plan', 'plan']);
    expect(q('.send-s')).toHaveTextContent('100% de chance de melhora');
  });

  it('shows the state without verification when there is no scan', async () => {
    render(<Harness scan={null} live={noSamples} modal="confirm" />);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(2000);
    });
    expect(q('.ring-c b')).toHaveTextContent('--');
    expect(Number(q('.ring-fg').getAttribute('stroke-dashoffset'))).toBeCloseTo(2 * Math.PI * 72);
    expect(q('.chip-st')).toHaveTextContent('Sem verificação');
    expect(q('.chip-st')).toHaveClass('st-gray');
    expect(q('.hero-txt h1')).toHaveTextContent('Não foi possível verificar o sistema');
    expect(q('.hero-txt p').textContent).toMatch(/^Escolha a otimização e me envie a análise: eu faço /);
    expect(q('.big-n')).toHaveTextContent('-');
    expect(qa('.sc b').map((b) => b.textContent)).toEqual(['-', '-', '-', '-']);
    expect(qa('.dg-t b').map((b) => b.textContent)).toEqual(Array(8).fill('ok'));
    expect(q('.panel-h em')).toHaveTextContent('0');
    expect(qa('.mc-list li')[4]).toHaveClass('no');
    expect(qa('.mc-list li')[4]).toHaveTextContent('Verificação do sistema indisponível');
    expect(qa('.lc-v b').map((b) => b.textContent)).toEqual(['-', '-', '-', '-', '-', '-']);
    expect(qa('.lc-s')[0]).toHaveTextContent('média 0% · pico 0%');
    expect(screen.getByText('DISCO C:')).toBeInTheDocument();
  });

  it('marks the title areas as drag regions and nothing else in the top bar', () => {
    render(<Harness />);
    const drag = qa('.top [data-drag-region="true"]').map((e) => e.className || e.tagName);
    expect(drag).toEqual(['top-t', 'B', 'SPAN', 'top-fill', 'host', 'B', 'SPAN']);
    expect(q('.top')).toHaveAttribute('data-drag-region', 'true');
    expect(q('.pill')).not.toHaveAttribute('data-drag-region');
  });

  it('selects a plan by pressing its card and keeps it across modals', () => {
    render(<Harness />);
    fireEvent.click(qa('.plan')[2]);
    expect(qa('.plan').map((p) => p.className)).toEqual(['plan best', 'plan', 'plan sel']);
    expect(q('.send-l b')).toHaveTextContent('KOVATUNE START');
    fireEvent.click(screen.getAllByText('Verificar otimização')[0]);
    expect(q('.mc-pick .on')).toHaveTextContent('KOVATUNE START 64%');
    expect(qa('.mc-list li')[6]).toHaveTextContent('Aplicação 100% remota, com você acompanhando');
    fireEvent.click(within(q('.mc-pick')).getByText('KOVATUNE TURBO'));
    expect(q('.mc-ht h2')).toHaveTextContent('KOVATUNE TURBO');
    expect(q('.plan.sel b')).toHaveTextContent('KOVATUNE TURBO');
  });

  it('closes a modal on Escape and on a press that starts on the backdrop only', () => {
    render(<Harness modal="confirm" />);
    fireEvent.mouseDown(q('.modal h2'));
    fireEvent.mouseUp(q('.mbg'));
    fireEvent.click(q('.mbg'));
    expect(q('.modal')).toBeInTheDocument();
    fireEvent.mouseDown(q('.mbg'));
    expect(q('.modal')).toBeNull();

    fireEvent.click(screen.getAllByText('Verificar otimização')[0]);
    fireEvent.click(screen.getByText('Enviar no WhatsApp'));
    expect(q('.modal')).toHaveClass('m-send', 'm-wa');
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(q('.modal')).toBeNull();

    fireEvent.click(within(q('.send-r')).getByText('Discord'));
    fireEvent.click(q('.m-x'));
    expect(q('.modal')).toBeNull();
  });

  it('keeps the toast 2600 ms after the second copy', async () => {
    const write = vi.fn(async (_text: string) => {});
    Object.defineProperty(navigator, 'clipboard', { configurable: true, value: { writeText: write } });
    render(<Harness />);
    const copy = screen.getByText('Copiar');
    await act(async () => fireEvent.click(copy));
    expect(q('.toast')).toHaveClass('on');
    expect(q('.toast')).toHaveTextContent('Análise copiada');
    await act(async () => {
      await vi.advanceTimersByTimeAsync(2000);
    });
    await act(async () => fireEvent.click(copy));
    await act(async () => {
      await vi.advanceTimersByTimeAsync(2500);
    });
    expect(q('.toast')).toHaveClass('on');
    await act(async () => {
      await vi.advanceTimersByTimeAsync(100);
    });
    expect(q('.toast')).not.toHaveClass('on');
    expect(write).toHaveBeenCalledTimes(2);
    expect(write.mock.calls[0][0]).toMatch(/^\*KOVATUNE · ANÁLISE COMPLETA DO PC\*\n/);
  });
});

describe('SendModal', generous, () => {
  it('keeps its text while live samples change and rebuilds it on a plan change', () => {
    const live = createLiveStore(withSamples);
    render(<Harness modal="wa" live={live} />);
    const first = q('.msg').textContent;
    expect(first).toContain('- CPU: 12% a 4.1 GHz');
    act(() => live.addFast({ ...liveSample, cpu: 77 }));
    expect(q('.msg').textContent).toBe(first);
    fireEvent.click(within(q('.mc-pick')).getByText('KOVATUNE TURBO'));
    expect(q('.msg').textContent).toContain('*Otimização escolhida:* KOVATUNE TURBO');
    expect(q('.msg').textContent).toContain('- CPU: 77% a 4.1 GHz');
    expect(q('.ms-num').textContent).toMatch(/^Atendimento: \+\d{2} \(\d{2}\) \d+-\d{4}$/);
    expect(q('.bubble-t').textContent).toMatch(/^\d{2}:\d{2}$/);
  });

  it('shows the Discord variant', () => {
    render(<Harness modal="dc" />);
    expect(q('.modal')).toHaveClass('m-send', 'm-dc');
    expect(q('.ms-h h2')).toHaveTextContent('Enviar no Discord');
    expect(qa('.m-acts button').map((b) => b.textContent)).toEqual([
      'Copiar mensagem',
      'Discord Web',
      'Discord do PC',
    ]);
    expect(q('.ms-num')).toHaveTextContent('Servidor: discord.gg/kovatune');
  });
});

describe('dialogs for keyboard and screen readers', generous, () => {
  // Key presses here need no clock of their own: no timer is involved.
  beforeEach(() => vi.useRealTimers());
  const keys = () => userEvent.setup({ delay: null });
  const focusedText = () =>
    document.activeElement?.getAttribute('aria-label') ?? document.activeElement?.textContent;

  it.each([
    ['confirm', () => q('.hero .btn-red'), 'VERIFICAR OTIMIZAÇÃO KOVATUNE ÔMEGA', null],
    ['WhatsApp', () => q('.side .soc-wa'), 'Enviar no WhatsApp', /^Sua análise completa/],
    ['Discord', () => within(q('.send-r')).getByText('Discord'), 'Enviar no Discord', /^O Discord não preenche/],
  ])('the %s dialog is named, takes the focus, holds the page still and gives it back', async (...row) => {
    const [, opener, name, description] = row;
    const user = keys();
    render(<Harness />);
    const button = opener();
    button.focus();
    await user.keyboard('{Enter}');

    expect(dialog()).toHaveAttribute('aria-modal', 'true');
    expect(dialog()).toHaveAccessibleName(name);
    if (description) expect(dialog()).toHaveAccessibleDescription(description);
    expect(dialog()).toHaveFocus();
    expect(q('.side')).toHaveAttribute('inert');
    expect(q('.main')).toHaveAttribute('inert');
    expect(q('.toast')).not.toHaveAttribute('inert');
    expect(q('.toast').closest('[inert]')).toBeNull();

    await user.keyboard('{Escape}');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(button).toHaveFocus();
    expect(document.querySelector('[inert]')).toBeNull();
  });

  it('gives the focus back to the first opener after the confirm dialog handed over to a send dialog', async () => {
    const user = keys();
    render(<Harness />);
    const opener = q('.send .btn-gold');
    opener.focus();
    await user.keyboard('{Enter}');
    await user.click(within(dialog()).getByRole('button', { name: 'Enviar no Discord' }));
    expect(dialog()).toHaveAccessibleName('Enviar no Discord');
    expect(dialog()).toHaveFocus();
    await user.click(within(dialog()).getByRole('button', { name: 'Fechar diálogo' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(opener).toHaveFocus();
  });

  it('keeps Tab and Shift+Tab inside the dialog', async () => {
    const user = keys();
    render(<Harness />);
    q('.side .soc-wa').focus();
    await user.keyboard('{Enter}');
    const stops = [
      'Fechar diálogo',
      'Escolher o plano KOVATUNE ÔMEGA 100%',
      'Escolher o plano KOVATUNE TURBO 82%',
      'Escolher o plano KOVATUNE START 64%',
      'Prévia da mensagem',
      'Copiar mensagem',
      'WhatsApp Web',
      'WhatsApp do PC',
    ];
    const forward: (string | null | undefined)[] = [];
    for (let i = 0; i < stops.length + 2; i++) {
      await user.tab();
      forward.push(focusedText());
    }
    expect(forward).toEqual([...stops, ...stops.slice(0, 2)]);

    // From the box itself, as right after opening, Shift+Tab goes to the end.
    dialog().focus();
    const backward: (string | null | undefined)[] = [];
    for (let i = 0; i < stops.length + 1; i++) {
      await user.tab({ shift: true });
      backward.push(focusedText());
    }
    expect(backward).toEqual([...[...stops].reverse(), stops[stops.length - 1]]);

    // Focus that got out somehow is brought back on the next Tab.
    (document.activeElement as HTMLElement).blur();
    await user.tab();
    expect(focusedText()).toBe(stops[0]);
  });

  it('names the close buttons of the dialog and of the window apart', async () => {
    render(<Harness modal="confirm" />);
    expect(screen.getByRole('button', { name: 'Fechar diálogo' })).toHaveClass('m-x');
    expect(screen.getByRole('button', { name: 'Fechar' })).toHaveClass('wb-x');
    expect(within(q('.top')).getByRole('group', { name: 'Janela' })).toBe(q('.wbtns'));
  });
});

describe('names and structure', generous, () => {
  it('exposes the banner, the contact navigation and the main area', () => {
    render(<Harness />);
    expect(screen.getByRole('banner')).toBe(q('.top'));
    expect(screen.getByRole('navigation', { name: 'Contato' })).toBe(q('.side'));
    expect(screen.getByRole('main')).toBe(q('.scroll'));
  });

  it('says which plan each plan button chooses and which one is chosen', () => {
    render(<Harness />);
    const pressed = () =>
      within(q('.plans'))
        .getAllByRole('button', { name: /: plano / })
        .map((b) => [b.getAttribute('aria-label'), b.getAttribute('aria-pressed')]);
    expect(pressed()).toEqual([
      ['Selecionada: plano KOVATUNE ÔMEGA', 'true'],
      ['Escolher esta: plano KOVATUNE TURBO', 'false'],
      ['Escolher esta: plano KOVATUNE START', 'false'],
    ]);
    fireEvent.click(screen.getByRole('button', { name: 'Escolher esta: plano KOVATUNE START' }));
    expect(pressed().map(([, p]) => p)).toEqual(['false', 'false', 'true']);

    fireEvent.click(q('.send .btn-gold'));
    const picker = within(dialog()).getByRole('group', { name: 'Plano' });
    fireEvent.click(within(picker).getByRole('button', { name: 'Escolher o plano KOVATUNE TURBO 82%' }));
    expect(within(picker).getByRole('button', { pressed: true })).toHaveTextContent('KOVATUNE TURBO');
    expect(pressed().map(([, p]) => p)).toEqual(['false', 'true', 'false']);
  });
});
