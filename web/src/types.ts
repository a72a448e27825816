// Records that cross the bridge, exactly as the host writes them, and the
// page's own derived records. Any member may be missing or null: the host
// reports absence that way, never with an error.

import type { LiveStore } from './lib/liveStore';

/** A text the host formatted for display, or nothing when it was not found. */
export type MaybeText = string | null | undefined;
export type MaybeNumber = number | null | undefined;

export interface DiskInfo {
  nome: string | null;
  tipo: string;
  bus: string | null;
  tam: string | null;
  letras: string | null;
  livre: string | null;
  usoPct: number | null;
}

export interface VolumeInfo {
  letra: string;
  total: string | null;
  livre: string | null;
  usoPct: number;
}

export interface MonitorInfo {
  nome: string | null;
  tam: string | null;
  res: string | null;
  hz: string | null;
}

export interface NetAdapterInfo {
  nome: string | null;
  tipo: string;
  vel: string | null;
}

/** Answer of `sys_info`. The page starts with an empty object. */
export interface PcInventory {
  host?: MaybeText;
  tipo?: MaybeText;
  placaMae?: MaybeText;
  cpu?: MaybeText;
  cpuBase?: MaybeText;
  cpuNucleosN?: MaybeNumber;
  cpuThreadsN?: MaybeNumber;
  cpuAtual?: MaybeText;
  gpu?: MaybeText;
  gpuDriver?: MaybeText;
  gpuDriverData?: MaybeText;
  gpuVram?: MaybeText;
  gpuSoftware?: MaybeText;
  gpuClock?: MaybeText;
  gpuClockMax?: MaybeText;
  biosVersao?: MaybeText;
  biosData?: MaybeText;
  biosFab?: MaybeText;
  ramTotal?: MaybeText;
  ramMhz?: MaybeText;
  ramNominal?: MaybeText;
  ramTipo?: MaybeText;
  ramModulos?: MaybeText;
  ramSlots?: MaybeNumber;
  ramCanais?: MaybeText;
  disco?: DiskInfo[] | null;
  volumes?: VolumeInfo[] | null;
  monitores?: MonitorInfo[] | null;
  rede?: NetAdapterInfo[] | null;
  windows?: MaybeText;
  windowsBuild?: MaybeText;
  windowsData?: MaybeText;
  ligadoHa?: MaybeText;
}

/** Answer of `live_stats`, sampled every second. */
export interface LiveStats {
  cpu: number | null;
  ramTotalGB: number | null;
  ramUsoGB: number | null;
  ramLivreGB: number | null;
  ramPct: number | null;
  discoLetra: string | null;
  discoPct: number | null;
  discoLivreGB: number | null;
  discoTotalGB: number | null;
}

/** Answer of `live_slow`, sampled every five seconds. */
export interface LiveSlow {
  cpuMhz: number | null;
  gpuPct: number | null;
  procs: number | null;
  threads: number | null;
}

/** Platform labels the games finder emits; anything else is shown as "PC". */
export type Platform =
  | 'Steam'
  | 'Epic'
  | 'Riot'
  | 'EA'
  | 'Ubisoft'
  | 'GOG'
  | 'Rockstar'
  | 'Battle.net'
  | 'Roblox'
  | 'Minecraft'
  | 'Xbox'
  | 'MS Store'
  | 'Emulador'
  | 'Garena'
  | 'PC';

export interface GameEntry {
  nome: string;
  /** One of the `Platform` labels in practice, but read as plain text. */
  plataforma: string;
}

export type CategoryId =
  | 'energia'
  | 'jogos'
  | 'sistema'
  | 'privacidade'
  | 'rede'
  | 'memoria'
  | 'disco'
  | 'boot';

export interface CheckResult {
  /** A `CategoryId`; unknown ids are tolerated and counted nowhere. */
  cat: string;
  ok: boolean;
}

/** Answer of `scan_pc`; the page keeps it only when `checks` is a list. */
export interface ScanReport {
  checks: CheckResult[];
  tempArquivos?: MaybeNumber;
  tempMB?: MaybeNumber;
  startup?: MaybeNumber;
  procs?: MaybeNumber;
}

// ---- Derived records of the page ----

export interface Category {
  id: CategoryId;
  nome: string;
}

export interface CategoryTally {
  id: CategoryId;
  nome: string;
  total: number;
  falhas: number;
  /** Share of checks that passed; 1 for a category without checks. */
  ratio: number;
}

export interface Diagnosis {
  score: number;
  itens: number;
  ajustes: number;
  areas: number;
  cats: CategoryTally[];
}

export interface StatusBand {
  txt: string;
  cls: string;
  cor: string;
}

export interface CategoryBar {
  pct: number;
  cor: string;
  /** Bar length in per cent of the track. */
  width: number;
  label: string;
}

export interface RadarPoint {
  label: string;
  val: number;
}

export type IconName =
  | 'tipo'
  | 'board'
  | 'cpu'
  | 'gpu'
  | 'ram'
  | 'bios'
  | 'disk'
  | 'win'
  | 'monitor'
  | 'net'
  | 'check'
  | 'bolt'
  | 'layers'
  | 'crown'
  | 'pad'
  | 'bag'
  | 'copy'
  | 'shield'
  | 'spark'
  | 'pulse'
  | 'list'
  | 'min'
  | 'max'
  | 'restore'
  | 'close'
  | 'arrow'
  | 'web'
  | 'app'
  | 'clock';

export type BrandName = 'whatsapp' | 'discord' | 'tiktok';

export type PlanKey = 'omega' | 'turbo' | 'start';

export interface Plan {
  key: PlanKey;
  nome: string;
  sub: string;
  persona: string;
  pct: number;
  tag: string;
  ico: IconName;
  c1: string;
  c2: string;
  rgb: string;
  itens: string[];
}

export interface GpuClockInfo {
  txt: string | null;
  fonte: 'real' | 'fabrica' | null;
}

export interface PlatformBadge {
  cor: string;
  txt: string;
}

export interface ContactSettings {
  whatsapp: string;
  discordInvite: string;
  tiktok: string;
  versao: string;
}

// ---- State of the root component ----

export type Phase = 'load' | 'out' | 'app';

export type WindowAction = 'min' | 'max' | 'close';

export type OpenModal = 'confirm' | 'wa' | 'dc' | null;

/** Recent live values for the charts, oldest first, at most 60 each. */
export interface LiveHistory {
  cpu: number[];
  ram: number[];
  livre: number[];
  disco: number[];
  gpu: number[];
  procs: number[];
}

/** The live figures at one moment; polling starts when the root mounts. */
export interface LiveMonitor {
  liveSample: LiveStats | null;
  slowSample: LiveSlow | null;
  history: LiveHistory;
}

/** Everything the dashboard reads from the root component. */
export interface DashboardProps {
  inventory: PcInventory;
  games: GameEntry[];
  scan: ScanReport | null;
  /** `computeDiagnosis(scan)`, memoised by the root. */
  diagnosis: Diagnosis | null;
  live: LiveStore;
  maximized: boolean;
  /** Flips `maximized` where no shell window can report it (preview). */
  onToggleMaximized: () => void;
  selectedPlan: PlanKey;
  onSelectPlan: (key: PlanKey) => void;
  openModal: OpenModal;
  onOpenModal: (modal: OpenModal) => void;
  toastText: string;
  showToast: (text: string) => void;
}
