import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  discordInviteLink,
  discordShortAddress,
  openLink,
  sendDiscord,
  sendWhatsApp,
  tiktokProfileLink,
  whatsAppDisplayNumber,
  whatsAppLink,
} from './links';
import { contactSettings } from './tables';

const n = contactSettings.whatsapp;

afterEach(() => {
  Reflect.deleteProperty(window, '__KOVATUNE__');
  Reflect.deleteProperty(navigator, 'clipboard');
  vi.restoreAllMocks();
});

function installShell(invoke: (cmd: string, args?: Record<string, unknown>) => Promise<unknown>) {
  const fn = vi.fn(invoke);
  (window as unknown as { __KOVATUNE__: unknown }).__KOVATUNE__ = { invoke: fn };
  return fn;
}

describe('links', () => {
  it('percent-encodes accents and line feeds in both WhatsApp links', () => {
    const msg = '*Nota do PC:* 24/100 (Crítico)\nMemória & mais';
    const encoded = '*Nota%20do%20PC%3A*%2024%2F100%20(Cr%C3%ADtico)%0AMem%C3%B3ria%20%26%20mais';
    expect(whatsAppLink(msg, 'web')).toBe(`https://wa.me/${n}?text=${encoded}`);
    expect(whatsAppLink(msg, 'app')).toBe(`whatsapp://send?phone=${n}&text=${encoded}`);
  });

  it.each([
    [discordInviteLink('web'), 'https://discord.gg/kovatune'],
    [discordInviteLink('app'), 'discord://-/invite/kovatune'],
    [tiktokProfileLink(), 'https://www.tiktok.com/@kovatune'],
    [discordShortAddress(), 'discord.gg/kovatune'],
    [whatsAppDisplayNumber('5511912345678'), '+55 (11) 91234-5678'],
  ])('%s', (actual, expected) => {
    expect(actual).toBe(expected);
  });

  it('asks the host to open a link and swallows its refusal', async () => {
    const invoke = installShell(async () => {
      throw 'link nao permitido';
    });
    const open = vi.spyOn(window, 'open').mockImplementation(() => null);
    expect(() => openLink('https://wa.me/1')).not.toThrow();
    await Promise.resolve();
    expect(invoke).toHaveBeenCalledWith('open_url', { url: 'https://wa.me/1' });
    expect(open).not.toHaveBeenCalled();
  });

  it('opens a new tab in preview mode', () => {
    const open = vi.spyOn(window, 'open').mockImplementation(() => null);
    sendWhatsApp('oi', 'web');
    expect(open).toHaveBeenCalledWith(`https://wa.me/${n}?text=oi`, '_blank');
  });

  it.each([
    [true, 'Mensagem copiada. No Discord, cole com Ctrl+V'],
    [false, 'Não foi possível copiar'],
  ])('sendDiscord with copy success %s toasts and opens the invite anyway', async (ok, toast) => {
    Object.defineProperty(navigator, 'clipboard', {
      configurable: true,
      value: { writeText: async () => (ok ? undefined : Promise.reject(new Error('x'))) },
    });
    Object.defineProperty(document, 'execCommand', { configurable: true, value: () => false });
    const invoke = installShell(async () => null);
    const showToast = vi.fn();
    await sendDiscord('msg', 'app', showToast);
    expect(showToast).toHaveBeenCalledWith(toast);
    expect(invoke).toHaveBeenCalledWith('open_url', { url: 'discord://-/invite/kovatune' });
    Reflect.deleteProperty(document, 'execCommand');
  });
});
