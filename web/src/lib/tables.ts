import versionFile from '../../../VERSION?raw';
import type { ContactSettings, Plan, PlanKey, Platform, PlatformBadge } from '../types';

// "v" and the major and minor parts of the program's version (VERSION at the
// top of the sources, which the executable and the packages read too).
export function versionText(version: string): string {
  const parts = /^(\d+)\.(\d+)\.\d+\s*$/.exec(version);
  if (!parts) throw new Error(`VERSION holds "${version.trim()}", not MAJOR.MINOR.PATCH`);
  return `v${parts[1]}.${parts[2]}`;
}

export const contactSettings: ContactSettings = {
  // PLACEHOLDER: the one value the service sets before a release — its own
  // WhatsApp number as international digits without "+" (country, area,
  // subscriber). This dummy 55 (11) 90000-0000 reaches nobody.
  whatsapp: '5511900000000',
  discordInvite: 'kovatune',
  tiktok: 'kovatune',
  versao: versionText(versionFile),
};

const commonItems = [
  'Pausa rápida pra telagem',
  'Xbox e impressora funcionando',
  'Vitalícia + suporte sempre',
];

export const planTable: readonly Plan[] = [
  {
    key: 'omega',
    nome: 'KOVATUNE ÔMEGA',
    sub: 'ÔMEGA',
    persona: 'Pra quem joga, faz live e quer tudo no talo',
    pct: 100,
    tag: 'MAIS COMPLETA',
    ico: 'crown',
    c1: '#f5b83d',
    c2: '#fde68a',
    rgb: '245,184,61',
    itens: [
      '145 otimizações aplicadas',
      'Injetável: sem formatar o PC',
      'Sem perder nenhum arquivo',
      ...commonItems,
    ],
  },
  {
    key: 'turbo',
    nome: 'KOVATUNE TURBO',
    sub: 'Kovatune',
    persona: 'Pra quem joga pra ganhar',
    pct: 82,
    tag: 'CUSTO-BENEFÍCIO',
    ico: 'layers',
    c1: '#a855f7',
    c2: '#d8b4fe',
    rgb: '168,85,247',
    itens: [
      '76 otimizações aplicadas',
      'Ajustes avançados de sistema e rede',
      'Foco em FPS e resposta',
      ...commonItems,
    ],
  },
  {
    key: 'start',
    nome: 'KOVATUNE START',
    sub: 'Kovatune',
    persona: 'Pro jogador do dia a dia',
    pct: 64,
    tag: 'ESSENCIAL',
    ico: 'bolt',
    c1: '#e12a2a',
    c2: '#f87171',
    rgb: '225,42,42',
    itens: [
      '31 otimizações aplicadas',
      'Ajustes essenciais de desempenho',
      'Mais FPS no dia a dia',
      ...commonItems,
    ],
  },
];

/** The plan with that key; an unknown key gets the first (default) plan. */
export function findPlan(key: unknown): Plan {
  return planTable.find((p) => p.key === key) ?? planTable[0];
}

export const DEFAULT_PLAN: PlanKey = 'omega';

export interface FactoryBoostRow {
  pattern: RegExp;
  mhz: number;
}

function row(source: string, mhz: number): FactoryBoostRow {
  return { pattern: new RegExp(source, 'i'), mhz };
}

// First match wins, so every longer model name precedes the shorter one
// that would also match it (RX 5700 before RX 570, 7900 XTX before XT).
export const factoryBoostTable: readonly FactoryBoostRow[] = [
  row('RX\\s*580\\s*2048\\s*SP', 1284),
  row('RX\\s*580', 1340),
  row('RX\\s*5500\\s*XT', 1845),
  row('RX\\s*5600\\s*XT', 1560),
  row('RX\\s*5700\\s*XT', 1905),
  row('RX\\s*5700', 1725),
  row('RX\\s*570', 1244),
  row('RX\\s*480', 1266),
  row('RX\\s*470', 1206),
  row('RX\\s*560', 1275),
  row('RX\\s*550', 1183),
  row('RX\\s*6400', 2321),
  row('RX\\s*6500\\s*XT', 2815),
  row('RX\\s*6600\\s*XT', 2589),
  row('RX\\s*6650\\s*XT', 2635),
  row('RX\\s*6600', 2491),
  row('RX\\s*6700\\s*XT', 2581),
  row('RX\\s*6750\\s*XT', 2600),
  row('RX\\s*6800\\s*XT', 2250),
  row('RX\\s*6800', 2105),
  row('RX\\s*6900\\s*XT', 2250),
  row('RX\\s*7600\\s*XT', 2755),
  row('RX\\s*7600', 2655),
  row('RX\\s*7700\\s*XT', 2544),
  row('RX\\s*7800\\s*XT', 2430),
  row('RX\\s*7900\\s*XTX', 2500),
  row('RX\\s*7900\\s*GRE', 2245),
  row('RX\\s*7900\\s*XT', 2400),
  row('RX\\s*9060\\s*XT', 3130),
  row('RX\\s*9070\\s*XT', 2970),
  row('RX\\s*9070', 2520),
  row('Arc.*A380', 2000),
  row('Arc.*A750', 2400),
  row('Arc.*A770', 2400),
  row('Arc.*B580', 2670),
];

export const platformBadges: Readonly<Record<Platform, PlatformBadge>> = {
  Steam: { cor: '#1b2838', txt: 'ST' },
  Epic: { cor: '#2a2a2a', txt: 'EP' },
  Riot: { cor: '#d13639', txt: 'RG' },
  'MS Store': { cor: '#0067b8', txt: 'MS' },
  Xbox: { cor: '#107c10', txt: 'XB' },
  EA: { cor: '#e4002b', txt: 'EA' },
  Ubisoft: { cor: '#0070ff', txt: 'UB' },
  'Battle.net': { cor: '#148eff', txt: 'BN' },
  GOG: { cor: '#86328a', txt: 'GG' },
  Rockstar: { cor: '#c98500', txt: 'R*' },
  Roblox: { cor: '#3b3b3b', txt: 'RB' },
  Minecraft: { cor: '#3c8527', txt: 'MC' },
  Emulador: { cor: '#e12a2a', txt: 'EM' },
  Garena: { cor: '#f05a28', txt: 'GA' },
  PC: { cor: '#2a2a33', txt: 'PC' },
};

/** Badge of a platform; a label the table does not know gets the "PC" badge. */
export function platformBadge(platform: unknown): PlatformBadge {
  return Object.prototype.hasOwnProperty.call(platformBadges, String(platform))
    ? platformBadges[String(platform) as Platform]
    : platformBadges.PC;
}

export const platformOrder: readonly Platform[] = [
  'Emulador',
  'Steam',
  'Riot',
  'Epic',
  'Xbox',
  'MS Store',
  'Battle.net',
  'EA',
  'Ubisoft',
  'Rockstar',
  'GOG',
  'Roblox',
  'Minecraft',
  'Garena',
  'PC',
];
