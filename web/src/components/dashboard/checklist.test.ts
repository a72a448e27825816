import { describe, expect, it } from 'vitest';
import { sampleInventory, sampleScan } from '../../lib/sample';
import { computeDiagnosis } from '../../lib/scoring';
import type { GameEntry } from '../../types';
import { confirmChecklist, displayGames, gameDelayMs, gamesCheckText } from './checklist';

const g = (nome: string, plataforma = 'Steam'): GameEntry => ({ nome, plataforma });

describe('confirmChecklist', () => {
  it('passes every row for the sample PC', () => {
    const rows = confirmChecklist(sampleInventory(), [g('A')], computeDiagnosis(sampleScan()), 'omega');
    expect(rows).toEqual([
      { ok: true, text: 'Windows compatível: Windows 10 Pro 22H2' },
      { ok: true, text: 'Processador identificado: AMD Ryzen 7 5700X 8-Core Processor' },
      { ok: true, text: 'Placa de vídeo identificada: Radeon RX 580 2048SP' },
      { ok: true, text: 'Memória: 16 GB · Dual Channel · 3200 MHz' },
      { ok: true, text: '4.859 pontos para melhorar encontrados' },
      { ok: true, text: '1 jogo encontrado: A' },
      { ok: true, text: 'Aplicação injetável: sem formatar e sem perder arquivos' },
    ]);
  });

  it('fails the rows it cannot confirm', () => {
    const rows = confirmChecklist({}, [], null, 'turbo');
    expect(rows.map((r) => r.ok)).toEqual([false, false, false, false, false, true, true]);
    expect(rows[3].text).toBe('Memória: não detectado · não detectado · não detectado');
    expect(rows[4].text).toBe('Verificação do sistema indisponível');
    expect(rows[6].text).toBe('Aplicação 100% remota, com você acompanhando');
  });

  it.each([
    ['Windows 7 Ultimate', false],
    ['Windows 8.1 Pro', false],
    ['Windows 10 Home 22H2', true],
    ['Windows 11 Pro 23H2', true],
  ])('row 1 for %s passes: %s', (windows, ok) => {
    expect(confirmChecklist({ windows }, [], null, 'omega')[0].ok).toBe(ok);
  });

  it.each([
    [[], '0 jogos encontrados'],
    [[g('Only')], '1 jogo encontrado: Only'],
    [[g('A'), g('B'), g('C')], '3 jogos encontrados: A, B, C'],
    [[g('A'), g('B'), g('C'), g('D'), g('E')], '5 jogos encontrados: A, B, C...'],
  ])('games row for %j', (games, text) => {
    expect(gamesCheckText(games)).toBe(text);
  });
});

describe('games display', () => {
  it('sorts by platform order, keeping the host order within a platform', () => {
    const games = [g('s1'), g('x', 'Nova'), g('e1', 'Emulador'), g('pc', 'PC'), g('s2'), g('e2', 'Emulador')];
    expect(displayGames(games).map((x) => x.nome)).toEqual(['e1', 'e2', 's1', 's2', 'pc', 'x']);
  });

  it.each([
    [0, 0],
    [3, 105],
    [20, 700],
    [35, 700],
  ])('tile %d pops in after %d ms', (k, ms) => {
    expect(gameDelayMs(k)).toBe(ms);
  });
});
