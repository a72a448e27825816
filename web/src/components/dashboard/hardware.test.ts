import { describe, expect, it } from 'vitest';
import { sampleInventory } from '../../lib/sample';
import type { PcInventory } from '../../types';
import { hardwareCards } from './hardware';

const live = {
  cpu: 10,
  ramTotalGB: 15.9,
  ramUsoGB: 7.34,
  ramLivreGB: 8.6,
  ramPct: 46,
  discoLetra: 'C:',
  discoPct: 29,
  discoLivreGB: 317.1,
  discoTotalGB: 446.6,
};

const cards = (over: Partial<PcInventory>, sample = true) =>
  hardwareCards({ ...sampleInventory(), ...over }, sample ? live : null, '4.1 GHz');

describe('hardwareCards', () => {
  it('shows the sample PC', () => {
    const c = cards({});
    expect(c.map((x) => x.label)).toEqual([
      'TIPO',
      'PLACA-MÃE',
      'PROCESSADOR',
      'PLACA DE VÍDEO',
      'MEMÓRIA RAM',
      'BIOS',
      'WINDOWS',
      'MONITOR',
      'ARMAZENAMENTO',
      'REDE',
    ]);
    expect(c[2].chips).toEqual([
      { text: '4.1 GHz agora', tone: 'red' },
      { text: 'base 3.4 GHz' },
      { text: '8 núcleos · 16 threads' },
    ]);
    expect(c[3].chips).toEqual([{ text: '8 GB VRAM', tone: 'red' }, { text: '1.28 GHz boost' }]);
    expect(c[3].subs).toEqual(['Driver 31.0.21921.1000 · 12/09/2024 · Adrenalin 24.9.1']);
    expect(c[4].valueSmall).toEqual([' DDR4', ' (7,3 GB em uso)']);
    expect(c[4].chips).toEqual([
      { text: 'Dual Channel', tone: 'green' },
      { text: '3200 MHz' },
      { text: '2x 8 GB' },
    ]);
    expect(c[4].subs).toEqual(['Nominal do pente: 2666 MHz']);
    expect(c[6].subs).toEqual(['Instalado em 03/02/2023 14:27', 'Build 19045.5247 · ligado há 2d 5h']);
    expect(c[8].value).toBeNull();
    expect(c[9].value).toBe('Cabo · 1 Gbps');
  });

  it.each<[string, Partial<PcInventory>, number, (c: ReturnType<typeof cards>[number]) => void]>([
    [
      'two monitors',
      {
        monitores: [
          { nome: 'LG', tam: '24 pol.', res: '1920x1080', hz: '144 Hz' },
          { nome: 'AOC', tam: null, res: null, hz: null },
        ],
      },
      7,
      (c) => {
        expect(c.value).toBe('LG');
        expect(c.chips).toEqual([{ text: '1920x1080', tone: 'red' }, { text: '144 Hz' }, { text: '24 pol.' }]);
        expect(c.subs).toEqual(['+1 monitor(es)']);
      },
    ],
    [
      'no monitors, no adapters',
      { monitores: [], rede: null },
      7,
      (c) => expect([c.value, c.chips, c.subs]).toEqual(['não detectado', [], []]),
    ],
    [
      'a disk without free space and not an SSD',
      { disco: [{ nome: 'WD', tipo: 'HD', bus: null, tam: '1 TB', letras: 'E:', livre: null, usoPct: null }] },
      8,
      (c) =>
        expect(c.disks).toEqual([
          { tipo: 'HD', tagClass: 'tag-hd', nome: 'WD', size: '1 TB', usoPct: 0, sub: 'E: · espaço livre não detectado' },
        ]),
    ],
    ['no disks', { disco: undefined }, 8, (c) => expect(c.disks).toEqual([])],
    [
      'uptime without build',
      { windowsBuild: null, ligadoHa: '3h 12min' },
      6,
      (c) => expect(c.subs).toEqual(['Instalado em 03/02/2023 14:27', 'ligado há 3h 12min']),
    ],
    [
      'single channel, nominal equal to the current speed',
      { ramCanais: 'Single Channel', ramNominal: '3200 MHz', ramTipo: null },
      4,
      (c) => {
        expect(c.chips[0]).toEqual({ text: 'Single Channel', tone: 'red' });
        expect(c.subs).toEqual([]);
        expect(c.valueSmall).toEqual([' (7,3 GB em uso)']);
      },
    ],
    [
      'an NVIDIA card without a live clock',
      { gpu: 'NVIDIA GeForce RTX 3060', gpuVram: null, gpuDriverData: null, gpuSoftware: null },
      3,
      (c) => {
        expect(c.chips).toEqual([{ text: 'clock não detectado' }]);
        expect(c.subs).toEqual(['Driver 31.0.21921.1000']);
      },
    ],
    ['no BIOS maker', { biosFab: '  ' }, 1, (c) => expect(c.subs).toEqual([])],
  ])('%s', (_, over, pos, check) => {
    check(cards(over)[pos]);
  });

  it('leaves the RAM usage out without a live sample', () => {
    expect(cards({}, false)[4].valueSmall).toEqual([' DDR4']);
  });

  it('reads "não detectado" everywhere for an empty inventory', () => {
    const c = hardwareCards({}, null, null);
    expect(c.map((x) => x.value)).toEqual([
      'não detectado',
      'não detectado',
      'não detectado',
      'não detectado',
      'não detectado',
      'Versão não detectado',
      'não detectado',
      'não detectado',
      null,
      'não detectado',
    ]);
    expect(c[2].chips).toEqual([]);
  });
});
