import type { CheckResult, GameEntry, LiveSlow, LiveStats, PcInventory, ScanReport } from '../types';

// Stand-ins for the host when the page is opened in a plain browser: one
// plausible desktop PC, so every card and message line has something to show.

export function sampleInventory(): PcInventory {
  return {
    host: 'DESKTOP-KV7X2Q9',
    tipo: 'Desktop',
    placaMae: 'ASUS PRIME B450M-GAMING/BR',
    cpu: 'AMD Ryzen 7 5700X 8-Core Processor',
    cpuBase: '3.4 GHz',
    cpuNucleosN: 8,
    cpuThreadsN: 16,
    cpuAtual: '4.1 GHz',
    // An RX 580 2048SP without a live clock, so the factory table supplies it.
    gpu: 'Radeon RX 580 2048SP',
    gpuDriver: '31.0.21921.1000',
    gpuDriverData: '12/09/2024',
    gpuVram: '8 GB',
    gpuSoftware: 'Adrenalin 24.9.1',
    gpuClock: null,
    gpuClockMax: null,
    biosVersao: '3603',
    biosData: '17/08/2023',
    biosFab: 'American Megatrends Inc.',
    ramTotal: '16 GB',
    ramMhz: '3200 MHz',
    ramNominal: '2666 MHz',
    ramTipo: 'DDR4',
    ramModulos: '2x 8 GB',
    ramSlots: 2,
    ramCanais: 'Dual Channel',
    disco: [
      {
        nome: 'KINGSTON SA400S37480G',
        tipo: 'SSD',
        bus: 'RAID',
        tam: '447 GB',
        letras: 'C:',
        livre: '317 GB',
        usoPct: 29,
      },
      {
        nome: 'ST1000DM010-2EP102',
        tipo: 'HD',
        bus: 'SATA',
        tam: '932 GB',
        letras: 'D:',
        livre: '513 GB',
        usoPct: 45,
      },
    ],
    volumes: [
      { letra: 'C:', total: '447 GB', livre: '317 GB', usoPct: 29 },
      { letra: 'D:', total: '932 GB', livre: '513 GB', usoPct: 45 },
    ],
    monitores: [{ nome: 'LG ULTRAGEAR', tam: '24 pol.', res: '1920x1080', hz: '144 Hz' }],
    rede: [{ nome: 'Realtek PCIe GbE Family Controller', tipo: 'Cabo', vel: '1 Gbps' }],
    windows: 'Windows 10 Pro 22H2',
    windowsBuild: '19045.5247',
    windowsData: '03/02/2023 14:27',
    ligadoHa: '2d 5h',
  };
}

export function sampleGames(): GameEntry[] {
  return [
    { nome: 'Free Fire', plataforma: 'Emulador' },
    { nome: 'Counter-Strike 2', plataforma: 'Steam' },
    { nome: 'VALORANT', plataforma: 'Riot' },
    { nome: 'Fortnite', plataforma: 'Epic' },
    { nome: 'Forza Horizon 5', plataforma: 'Xbox' },
    { nome: 'Roblox', plataforma: 'Roblox' },
    { nome: 'Minecraft for Windows', plataforma: 'MS Store' },
    { nome: 'Grand Theft Auto V', plataforma: 'Rockstar' },
    { nome: 'Brawl Stars', plataforma: 'Emulador' },
  ];
}

// Per category, in scan emission order: true = already tuned.
const sampleChecks: readonly [string, readonly boolean[]][] = [
  ['energia', [false, false, true]],
  ['jogos', [false, false, true, false, false, false, false]],
  ['sistema', [false, false, false, false, false, true]],
  ['privacidade', [false, false, false, false, true, false]],
  ['rede', [false, false, false, false]],
  ['memoria', [true, false, true, false, false]],
  ['disco', [false, true, false, true]],
  ['boot', [false, false, false, false]],
];

/** A fresh report on every call (39 checks, 31 of them failing). */
export function sampleScan(): ScanReport {
  const checks: CheckResult[] = sampleChecks.flatMap(([cat, pattern]) =>
    pattern.map((ok) => ({ cat, ok })),
  );
  return { checks, tempArquivos: 4817, tempMB: 1260, startup: 11, procs: 214 };
}

function oneDecimal(n: number): number {
  return Math.round(n * 10) / 10;
}

let liveCalls = 0;

/** A gently wandering load with a spike every 17th sample. */
export function sampleLiveStats(): LiveStats {
  liveCalls += 1;
  const n = liveCalls;
  const spike = n % 17 === 0 ? 25 : 0;
  const cpu = Math.max(2, Math.min(96, 9 + 5 * Math.sin(n / 4) + 7 * Math.random() + spike));
  const p = 46 + 1.4 * Math.sin(n / 9);
  return {
    cpu: oneDecimal(cpu),
    ramPct: oneDecimal(p),
    ramTotalGB: 15.9,
    ramUsoGB: oneDecimal((15.9 * p) / 100),
    ramLivreGB: oneDecimal(15.9 * (1 - p / 100)),
    discoLetra: 'C:',
    discoPct: 29,
    discoLivreGB: 317.1,
    discoTotalGB: 446.6,
  };
}

export function sampleLiveSlow(): LiveSlow {
  return {
    cpuMhz: 3900 + Math.round(400 * Math.random()),
    gpuPct: Math.round(2 + 9 * Math.random()),
    procs: 210 + Math.round(8 * Math.random()),
    threads: 2950 + Math.round(60 * Math.random()),
  };
}
