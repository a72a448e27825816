import { afterEach, describe, expect, it, vi } from 'vitest';
import { copyText } from './clipboard';

function stubClipboard(writeText: (t: string) => Promise<void>) {
  Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
}

function stubExecCommand(impl: () => boolean) {
  const fn = vi.fn(impl);
  Object.defineProperty(document, 'execCommand', { value: fn, configurable: true });
  return fn;
}

describe('copyText', () => {
  afterEach(() => {
    Reflect.deleteProperty(navigator, 'clipboard');
    Reflect.deleteProperty(document, 'execCommand');
  });

  it('uses the asynchronous clipboard when it accepts the text', async () => {
    const write = vi.fn(async () => {});
    stubClipboard(write);
    const exec = stubExecCommand(() => true);
    await expect(copyText('olá')).resolves.toBe(true);
    expect(write).toHaveBeenCalledWith('olá');
    expect(exec).not.toHaveBeenCalled();
  });

  it.each([
    ['the copy command succeeds', () => true, true],
    ['the copy command refuses', () => false, false],
    [
      'the copy command throws',
      () => {
        throw new Error('no');
      },
      false,
    ],
  ])('falls back to a hidden text area when %s', async (_, exec, expected) => {
    stubClipboard(async () => {
      throw new Error('denied');
    });
    let seen: HTMLTextAreaElement | null = null;
    stubExecCommand(() => {
      seen = document.querySelector('textarea');
      return exec();
    });
    await expect(copyText('texto')).resolves.toBe(expected);
    expect(seen).not.toBeNull();
    expect(seen!.value).toBe('texto');
    expect(seen!.style.position).toBe('fixed');
    expect(seen!.style.opacity).toBe('0');
    expect(document.querySelector('textarea')).toBeNull();
  });
});
