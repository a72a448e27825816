import { siDiscord, siTiktok, siWhatsapp } from 'simple-icons';
import type { BrandName } from '../types';

const glyphPaths: Readonly<Record<BrandName, string>> = {
  whatsapp: siWhatsapp.path,
  discord: siDiscord.path,
  tiktok: siTiktok.path,
};

export interface BrandGlyphProps {
  name: BrandName;
  className?: string;
}

export function BrandGlyph({ name, className }: BrandGlyphProps) {
  return (
    <svg className={className} viewBox="0 0 24 24" fill="currentColor" aria-hidden="true">
      <path d={glyphPaths[name]} />
    </svg>
  );
}
