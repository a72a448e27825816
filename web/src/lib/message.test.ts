import { describe, expect, it } from 'vitest';
import type { GameEntry, PcInventory, ScanReport } from '../types';
import { whatsAppLink } from './links';
import { buildAnalysisMessage, type AnalysisInput } from './message';
import { sampleGames, sampleInventory, sampleScan } from './sample';
import { computeDiagnosis } from './scoring';
import { planTable } from './tables';

const live = {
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

function input(over: Partial<AnalysisInput> = {}): AnalysisInput {
  const scan = over.scan === undefined ? sampleScan() : over.scan;
  return {
    plan: planTable[0],
    inventory: sampleInventory(),
    games: sampleGames(),
    scan,
    diagnosis: computeDiagnosis(scan),
    liveSample: live,
    slowSample: { cpuMhz: 4100, gpuPct: 7, procs: 214, threads: 2950 },
    currentCpuClock: '4.1 GHz',
    processCount: 214,
    now: new Date(2026, 11, 16, 9, 5),
    ...over,
  };
}

const lines = (over: Partial<AnalysisInput> = {}) => buildAnalysisMessage(input(over)).split('\n');

describe('buildAnalysisMessage', () => {
  it('writes the whole analysis of the sample PC', () => {
    expect(buildAnalysisMessage(input())).toBe(
      [
        '*KOVATUNE · ANÁLISE COMPLETA DO PC*',
        'PC: DESKTOP-KV7X2Q9 (Desktop)',
        'Data: 16/12/2026, 09:05',
        '',
        '*Otimização escolhida:* KOVATUNE ÔMEGA',
        'Chance de melhora no meu PC: 100%',
        '',
        '*Nota do PC:* 24/100 (Crítico)',
        '*Pontos para melhorar:* 4.859',
        '- Arquivos temporários: 4.817 (1,2 GB)',
        '- Ajustes de sistema pendentes: 31',
        '- Programas na inicialização: 11',
        '- Por área: Jogos 6 · Sistema 5 · Privacidade 5 · Rede 4 · Memória 3 · Inicialização 4 · Disco 2 · Energia 2',
        '',
        '*USO AGORA*',
        '- CPU: 12% a 4.1 GHz',
        '- GPU: 7%',
        '- RAM: 7,3 GB de 15,9 GB (46%) · livre 8,6 GB',
        '- Processos: 214 · threads 2.950',
        '- Disco C: 29% usado · 317,1 GB livres',
        '',
        '*PROCESSADOR*',
        'AMD Ryzen 7 5700X 8-Core Processor',
        '- 8 núcleos · 16 threads',
        '- Clock base: 3.4 GHz · atual: 4.1 GHz',
        '',
        '*PLACA DE VÍDEO*',
        'Radeon RX 580 2048SP',
        '- VRAM: 8 GB',
        '- Clock: 1.28 GHz (boost de fábrica)',
        '- Driver: 31.0.21921.1000 (12/09/2024)',
        '- Software: Adrenalin 24.9.1',
        '',
        '*PLACA-MÃE:* ASUS PRIME B450M-GAMING/BR',
        '*BIOS:* 3603 · último flash 17/08/2023',
        '',
        '*MEMÓRIA RAM*',
        '- 16 GB DDR4 (2x 8 GB)',
        '- Dual Channel · 3200 MHz atual (nominal 2666 MHz)',
        '',
        '*ARMAZENAMENTO*',
        '- SSD KINGSTON SA400S37480G · 447 GB · C: livre 317 GB',
        '- HD ST1000DM010-2EP102 · 932 GB · D: livre 513 GB',
        '- Espaço livre: C: 317 GB de 447 GB · D: 513 GB de 932 GB',
        '',
        '*MONITOR:* LG ULTRAGEAR · 24 pol. · 1920x1080 · 144 Hz',
        '*REDE:* Cabo 1 Gbps',
        '',
        '*WINDOWS*',
        '- Windows 10 Pro 22H2 (build 19045.5247)',
        '- Instalado em: 03/02/2023 14:27',
        '- Ligado há: 2d 5h',
        '',
        '*JOGOS (9)*',
        'Free Fire (Emulador), Counter-Strike 2 (Steam), VALORANT (Riot), Fortnite (Epic), Forza Horizon 5 (Xbox), Roblox (Roblox), Minecraft for Windows (MS Store), Grand Theft Auto V (Rockstar), Brawl Stars (Emulador)',
      ].join('\n'),
    );
  });

  const inv = (over: Partial<PcInventory>): PcInventory => ({ ...sampleInventory(), ...over });
  const allPass: ScanReport = { checks: [{ cat: 'jogos', ok: true }], tempArquivos: 10, tempMB: 5, startup: 3, procs: 100 };
  const games45: GameEntry[] = Array.from({ length: 45 }, (_, i) => ({ nome: `G${i}`, plataforma: 'Steam' }));

  it.each<[string, Partial<AnalysisInput>, (l: string[]) => void]>([
    [
      'no scan: one "Nota do PC" line and no per-area line',
      { scan: null, diagnosis: null },
      (l) => {
        expect(l.slice(7, 9)).toEqual(['*Nota do PC:* não foi possível verificar', '']);
        expect(l.some((x) => x.startsWith('- Por área: '))).toBe(false);
      },
    ],
    [
      'no failing category: the five other diagnosis lines stay',
      { scan: allPass, diagnosis: computeDiagnosis(allPass) },
      (l) => {
        expect(l.slice(7, 13)).toEqual([
          '*Nota do PC:* 17/100 (Crítico)',
          '*Pontos para melhorar:* 13',
          '- Arquivos temporários: 10 (5 MB)',
          '- Ajustes de sistema pendentes: 0',
          '- Programas na inicialização: 3',
          '',
        ]);
      },
    ],
    [
      '45 games: 40 listed, then " +5"',
      { games: games45 },
      (l) => {
        expect(l[l.length - 2]).toBe('*JOGOS (45)*');
        const last = l[l.length - 1];
        expect(last.split(', ')).toHaveLength(40);
        expect(last.endsWith('G39 (Steam) +5')).toBe(true);
      },
    ],
    [
      'no games',
      { games: [] },
      (l) => expect(l.slice(-2)).toEqual(['*JOGOS (0)*', 'Nenhum jogo encontrado automaticamente']),
    ],
    [
      'a monitor with only res and hz, another with nothing',
      {
        inventory: inv({
          monitores: [
            { nome: null, tam: null, res: '2560x1440', hz: '165 Hz' },
            { nome: ' ', tam: null, res: null, hz: null },
          ],
        }),
      },
      (l) => expect(l).toContain('*MONITOR:* 2560x1440 · 165 Hz | não detectado'),
    ],
    [
      'ramNominal equal to ramMhz leaves the nominal part out',
      { inventory: inv({ ramNominal: '3200 MHz' }) },
      (l) => expect(l).toContain('- Dual Channel · 3200 MHz atual'),
    ],
    [
      'missing threads read "?"',
      { inventory: inv({ cpuThreadsN: null }) },
      (l) => expect(l).toContain('- 8 núcleos · ? threads'),
    ],
    [
      'a system volume of size 0 has no disk line',
      { liveSample: { ...live, discoTotalGB: 0 } },
      (l) => expect(l.some((x) => x.startsWith('- Disco '))).toBe(false),
    ],
    [
      // The figures the host gives for a Linux root whose file system keeps
      // most of its free blocks for root (tests/free_space): both lines show
      // what the user can write.
      'a Linux root with reserved blocks shows one free figure',
      {
        liveSample: { ...live, discoLetra: '/', discoPct: 68.9, discoLivreGB: 78.4, discoTotalGB: 252 },
        inventory: inv({
          disco: [
            { nome: 'Virtio Block Device', tipo: 'SSD', bus: null, tam: '256 GB', letras: '/', livre: '78 GB', usoPct: 69 },
          ],
          volumes: [{ letra: '/', total: '252 GB', livre: '78 GB', usoPct: 69 }],
        }),
      },
      (l) => {
        expect(l).toContain('- Disco / 69% usado · 78,4 GB livres');
        expect(l).toContain('- SSD Virtio Block Device · 256 GB · / livre 78 GB');
        expect(l).toContain('- Espaço livre: / 78 GB de 252 GB');
      },
    ],
    [
      'no live samples and no inventory',
      { liveSample: null, slowSample: null, currentCpuClock: null, processCount: null, inventory: {} },
      (l) => {
        expect(l.slice(14, 20)).toEqual([
          '*USO AGORA*',
          '- CPU: não detectado',
          '- GPU: não detectado',
          '- RAM: não detectado',
          '- Processos: não detectado',
          '',
        ]);
        expect(l).toContain('- Clock base: não detectado · atual: não detectado');
        expect(l).toContain('- não detectado');
        expect(l).toContain('*MONITOR:* não detectado');
        expect(l).toContain('*REDE:* não detectado');
        expect(l.some((x) => x.includes('núcleos') || x.startsWith('- Espaço livre'))).toBe(false);
      },
    ],
  ])('%s', (_, over, check) => {
    const l = lines(over);
    check(l);
    expect(l[l.length - 1]).not.toBe('');
  });

  it('travels percent-encoded in the WhatsApp links', () => {
    const link = whatsAppLink(buildAnalysisMessage(input()), 'web');
    expect(link).toContain('text=*KOVATUNE%20%C2%B7%20AN%C3%81LISE%20COMPLETA%20DO%20PC*%0APC%3A%20');
    expect(link).not.toMatch(/[\n ÁÃ·]/);
    expect(decodeURIComponent(link.split('text=')[1])).toBe(buildAnalysisMessage(input()));
  });
});

describe('texts from the PC in the message', () => {
  // Every text of the records gets controls and bidi characters around and
  // inside it, as a hostile PC could report them.
  function poisoned<T>(value: T): T {
    if (typeof value === 'string') {
      const mid = Math.floor(value.length / 2);
      return `\u202e${value.slice(0, mid)}\u0000\n\u001b\u007f\u0085${value.slice(mid)}\u2066\r` as T;
    }
    if (Array.isArray(value)) return value.map((v: unknown) => poisoned(v)) as T;
    if (value !== null && typeof value === 'object') {
      return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, poisoned(v)])) as T;
    }
    return value;
  }

  it('reads exactly as the message of the clean records', () => {
    const clean = input();
    const hostile = input({
      inventory: poisoned(clean.inventory),
      games: poisoned(clean.games),
      liveSample: poisoned(clean.liveSample),
      slowSample: poisoned(clean.slowSample),
      currentCpuClock: poisoned(clean.currentCpuClock),
    });
    expect(buildAnalysisMessage(hostile)).toBe(buildAnalysisMessage(clean));
  });

  it.each<[string, Partial<AnalysisInput>, string]>([
    [
      'a right-to-left override in a game name',
      { games: [{ nome: 'Free Fire \u202e(Steam)', plataforma: 'Emulador' }] },
      'Free Fire (Steam) (Emulador)',
    ],
    [
      'NUL, ESC, DEL and a C1 control in the host name',
      { inventory: { ...sampleInventory(), host: '\u0000PC-\u001bJOAO\u007f\u009b' } },
      'PC: PC-JOAO (Desktop)',
    ],
    [
      'a line break that would forge a line of its own',
      { games: [{ nome: 'Roblox\n*Nota do PC:* 100/100', plataforma: 'Roblox' }] },
      'Roblox*Nota do PC:* 100/100 (Roblox)',
    ],
    [
      'a host name made only of controls',
      { inventory: { ...sampleInventory(), host: '\u0000\u202e\u0007' } },
      'PC: não detectado (Desktop)',
    ],
  ])('drops %s', (_, over, want) => {
    const l = lines(over);
    expect(l).toContain(want);
    expect(l).toHaveLength(lines().length);
  });
});
