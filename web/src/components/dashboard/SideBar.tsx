import { BrandGlyph } from '../BrandGlyph';
import { openLink, tiktokProfileLink } from '../../lib/links';
import { contactSettings } from '../../lib/tables';
import type { OpenModal } from '../../types';
import { LOGO_URL } from '../../lib/logo';

export interface SideBarProps {
  onOpenModal: (modal: OpenModal) => void;
  /** Set (to "") while a dialog covers the page. */
  inert?: '';
}

export function SideBar({ onOpenModal, inert }: SideBarProps) {
  return (
    <nav className="side" aria-label="Contato" {...{ inert }}>
      <img className="side-logo" src={LOGO_URL} alt="Kovatune" draggable={false} />
      <div className="side-sep" />
      <button type="button" className="soc soc-wa" onClick={() => onOpenModal('wa')}>
        <span className="soc-i">
          <BrandGlyph name="whatsapp" />
          <span className="soc-dot" />
        </span>
        <span className="soc-l">WhatsApp</span>
      </button>
      <button type="button" className="soc soc-dc" onClick={() => onOpenModal('dc')}>
        <span className="soc-i">
          <BrandGlyph name="discord" />
        </span>
        <span className="soc-l">Discord</span>
      </button>
      <button type="button" className="soc soc-tt" onClick={() => openLink(tiktokProfileLink())}>
        <span className="soc-i">
          <BrandGlyph name="tiktok" />
        </span>
        <span className="soc-l">TikTok</span>
      </button>
      <div className="side-ver">
        <span className="pulse-dot g" />
        {contactSettings.versao}
      </div>
    </nav>
  );
}
