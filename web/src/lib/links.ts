import { copyText } from './clipboard';
import { getShell } from './shell-api';
import { contactSettings } from './tables';

export type SendMode = 'web' | 'app';

export const WHATSAPP_WEB_HOST = 'wa.me';
export const DISCORD_WEB_HOST = 'discord.gg';
export const TIKTOK_WEB_HOST = 'www.tiktok.com';

export const COPIED_FOR_DISCORD = 'Mensagem copiada. No Discord, cole com Ctrl+V';
export const COPY_FAILED = 'Não foi possível copiar';

// Links leave the page only through the host, which checks them against its
// own allow-list; a refusal is not the user's concern, so it stays silent.
export function openLink(url: string): void {
  const shell = getShell();
  if (shell) {
    try {
      shell.invoke('open_url', { url }).catch(() => {});
    } catch {
      // ignored: the link simply does not open
    }
    return;
  }
  window.open(url, '_blank');
}

export function whatsAppLink(message: string, mode: SendMode, number = contactSettings.whatsapp): string {
  const text = encodeURIComponent(message);
  return mode === 'app'
    ? `whatsapp://send?phone=${number}&text=${text}`
    : `https://${WHATSAPP_WEB_HOST}/${number}?text=${text}`;
}

export function discordInviteLink(mode: SendMode, invite = contactSettings.discordInvite): string {
  return mode === 'app' ? `discord://-/invite/${invite}` : `https://${DISCORD_WEB_HOST}/${invite}`;
}

export function tiktokProfileLink(handle = contactSettings.tiktok): string {
  return `https://${TIKTOK_WEB_HOST}/@${handle}`;
}

/** "+55 (11) 90000-0000" from the international digits "5511900000000". */
export function whatsAppDisplayNumber(digits = contactSettings.whatsapp): string {
  const m = /^(\d{2})(\d{2})(\d+)(\d{4})$/.exec(digits);
  if (!m) return `+${digits}`;
  return `+${m[1]} (${m[2]}) ${m[3]}-${m[4]}`;
}

/** The invite address as people write it: "discord.gg/kovatune". */
export function discordShortAddress(invite = contactSettings.discordInvite): string {
  return `${DISCORD_WEB_HOST}/${invite}`;
}

export function sendWhatsApp(message: string, mode: SendMode): void {
  openLink(whatsAppLink(message, mode));
}

export async function sendDiscord(
  message: string,
  mode: SendMode,
  showToast: (text: string) => void,
): Promise<void> {
  const copied = await copyText(message);
  showToast(copied ? COPIED_FOR_DISCORD : COPY_FAILED);
  openLink(discordInviteLink(mode));
}
