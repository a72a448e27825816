import { factoryBoostTable, platformOrder } from './tables';
import type { GpuClockInfo, PcInventory } from '../types';

export const MISSING_TEXT = 'não detectado';

/** Present = not null/undefined and not blank once trimmed (0 is present). */
export function isPresent(value: unknown): boolean {
  return value !== null && value !== undefined && String(value).trim() !== '';
}

/** The value's own text, untrimmed, or "não detectado". */
export function textOrMissing(value: unknown): string {
  return isPresent(value) ? String(value) : MISSING_TEXT;
}

function isNumber(value: unknown): value is number {
  return typeof value === 'number' && !Number.isNaN(value);
}

const intFormat = new Intl.NumberFormat('pt-BR', { maximumFractionDigits: 0 });
const oneDecimalFormat = new Intl.NumberFormat('pt-BR', {
  minimumFractionDigits: 1,
  maximumFractionDigits: 1,
});

/** Rounded with halves up and "." grouping: 4859 → "4.859"; "-" when missing. */
export function formatInt(value: unknown): string {
  if (!isNumber(value)) return '-';
  // Math.round rounds halves up; Intl alone would round them away from zero.
  return intFormat.format(Math.round(value));
}

/** Exactly one decimal with a decimal comma: 1234.56 → "1.234,6". */
export function formatOneDecimal(value: unknown): string {
  if (!isNumber(value)) return '-';
  return oneDecimalFormat.format(value);
}

/** Megabytes as "1.023 MB" below 1024 and as "1,2 GB" from 1024 on. */
export function formatSizeMB(value: unknown): string {
  if (isNumber(value) && value >= 1024) return `${formatOneDecimal(value / 1024)} GB`;
  return `${formatInt(value)} MB`;
}

/**
 * Clock texts keep a decimal point like the host's own ("3.9 GHz"), with
 * at most one trailing zero dropped so that 4000 still reads "4.0 GHz".
 */
export function formatGHz(mhz: unknown): string | null {
  if (!isNumber(mhz) || mhz <= 0) return null;
  let text = (mhz / 1000).toFixed(2);
  if (text.endsWith('0')) text = text.slice(0, -1);
  return `${text} GHz`;
}

export function average(values: readonly number[]): number {
  if (values.length === 0) return 0;
  return values.reduce((sum, v) => sum + v, 0) / values.length;
}

/** The live clock when the inventory has one, else the card's factory boost. */
export function gpuClockInfo(inventory: PcInventory): GpuClockInfo {
  if (isPresent(inventory.gpuClock)) {
    const max = isPresent(inventory.gpuClockMax) ? ` (máx ${inventory.gpuClockMax})` : '';
    return { txt: `${inventory.gpuClock}${max}`, fonte: 'real' };
  }
  const name = typeof inventory.gpu === 'string' ? inventory.gpu : '';
  const row = factoryBoostTable.find((r) => r.pattern.test(name));
  if (row) return { txt: formatGHz(row.mhz), fonte: 'fabrica' };
  return { txt: null, fonte: null };
}

/** Position in the display order; unknown platforms sort last (99). */
export function platformRank(platform: unknown): number {
  const index = (platformOrder as readonly string[]).indexOf(String(platform));
  return index < 0 ? 99 : index;
}

/** Games in display order: by platform rank, host order kept within one. */
export function sortGamesForDisplay<T extends { plataforma?: unknown }>(games: readonly T[]): T[] {
  return [...games].sort((a, b) => platformRank(a.plataforma) - platformRank(b.plataforma));
}
