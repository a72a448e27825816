import type { CSSProperties } from 'react';
import type { IconName } from '../types';

// Inner markup of each 24 × 24 icon; the <svg> around it supplies the
// shared stroke settings, so these only need outlines.
export const iconSet: Readonly<Record<IconName, string>> = {
  tipo: '<rect x="4" y="3" width="16" height="11" rx="1.5"/><path d="M12 14l-3 7M12 14l3 7M8 21h8"/>',
  board:
    '<rect x="6" y="6" width="12" height="12" rx="1"/><circle cx="10" cy="10" r="1"/><path d="M9 2v4M12 2v4M15 2v4M9 18v4M12 18v4M15 18v4M2 9h4M2 12h4M2 15h4M18 9h4M18 12h4M18 15h4"/>',
  cpu: '<rect x="5" y="5" width="14" height="14" rx="2"/><rect x="9" y="9" width="6" height="6"/><path d="M9 1v4M15 1v4M9 19v4M15 19v4M1 9h4M1 15h4M19 9h4M19 15h4"/>',
  gpu: '<rect x="2" y="6" width="20" height="11" rx="2"/><circle cx="8" cy="11.5" r="3"/><circle cx="16" cy="11.5" r="3"/><path d="M5 17v3M2 6V3"/>',
  ram: '<rect x="2" y="6" width="20" height="10" rx="1"/><path d="M6 9v4M10 9v4M14 9v4M18 9v4M5 16v3M9 16v3M15 16v3M19 16v3"/>',
  bios: '<rect x="4" y="4" width="16" height="16" rx="2"/><path d="M4 12h16M12 4v16"/>',
  disk: '<rect x="2" y="13" width="20" height="8" rx="2"/><path d="M5 13l2.5-8h9L19 13M6 17h.01M10 17h.01"/>',
  win: '<path d="M3 5.5l8-1.1v7.1H3zM13 4.1l8-1.1v8.5h-8zM3 12.5h8v7.1l-8-1.1zM13 12.5h8V21l-8-1.1z"/>',
  monitor: '<rect x="2" y="3" width="20" height="14" rx="2"/><path d="M8 21h8M12 17v4"/>',
  net: '<path d="M1.5 9a15 15 0 0 1 21 0M5 12.5a10 10 0 0 1 14 0M8.5 16a5 5 0 0 1 7 0"/><circle cx="12" cy="19.5" r="1"/>',
  check: '<path d="M20 6L9 17l-5-5"/>',
  bolt: '<path d="M13 2L4 14h7l-1 8 9-12h-7z"/>',
  layers: '<path d="M12 2l10 5-10 5L2 7zM2 12l10 5 10-5M2 17l10 5 10-5"/>',
  crown: '<path d="M3 19h18M3.5 16L2 7l6 5 4-7 4 7 6-5-1.5 9z"/>',
  pad: '<path d="M6 8h12a4 4 0 0 1 4 4v2a4 4 0 0 1-7 2.6L14 16h-4l-1 .6A4 4 0 0 1 2 14v-2a4 4 0 0 1 4-4zM7 11v3M5.5 12.5h3M16 11h.01M18 13.5h.01"/>',
  bag: '<path d="M5 7h14l-1 14H6zM9 10V6a3 3 0 0 1 6 0v4"/>',
  copy: '<rect x="9" y="9" width="12" height="12" rx="2"/><path d="M5 15H4a1 1 0 0 1-1-1V4a1 1 0 0 1 1-1h10a1 1 0 0 1 1 1v1"/>',
  shield: '<path d="M12 2l8 3v6c0 5-3.5 9-8 11-4.5-2-8-6-8-11V5zM8.5 12l2.5 2.5 4.5-5"/>',
  spark: '<path d="M12 2c.8 5.2 2.8 7.2 10 10-7.2 2.8-9.2 4.8-10 10-.8-5.2-2.8-7.2-10-10 7.2-2.8 9.2-4.8 10-10z"/>',
  pulse: '<path d="M2 12h4l3-8 6 16 3-8h4"/>',
  list: '<path d="M9 6h12M9 12h12M9 18h12M4 6h.01M4 12h.01M4 18h.01"/>',
  min: '<path d="M5 12h14"/>',
  max: '<rect x="5" y="5" width="14" height="14" rx="1"/>',
  restore:
    '<rect x="4" y="8" width="12" height="12" rx="1"/><path d="M8 8V5a1 1 0 0 1 1-1h10a1 1 0 0 1 1 1v10a1 1 0 0 1-1 1h-3"/>',
  close: '<path d="M6 6l12 12M18 6L6 18"/>',
  arrow: '<path d="M4 12h16M14 6l6 6-6 6"/>',
  web: '<circle cx="12" cy="12" r="10"/><path d="M2 12h20M12 2a15 15 0 0 1 0 20M12 2a15 15 0 0 0 0 20"/>',
  app: '<rect x="2" y="4" width="20" height="13" rx="2"/><path d="M2 13.5h20M9 21h6M12 17v4"/>',
  clock: '<circle cx="12" cy="12" r="10"/><path d="M12 6v6l4 2"/>',
};

export interface IconProps {
  /** An `IconName`; any other name draws an empty icon. */
  name: IconName | string;
  className?: string;
  style?: CSSProperties;
}

export function Icon({ name, className, style }: IconProps) {
  const markup = Object.prototype.hasOwnProperty.call(iconSet, name)
    ? iconSet[name as IconName]
    : '';
  return (
    <svg
      className={className}
      style={style}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={2}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      dangerouslySetInnerHTML={{ __html: markup }}
    />
  );
}
