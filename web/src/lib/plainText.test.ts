// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { stripUnsafeChars, withSafeTexts } from './plainText';

describe('stripUnsafeChars', () => {
  it.each([
    ['NUL, ESC and DEL', 'PC\u0000-\u001b[31mGAMER\u007f', 'PC-[31mGAMER'],
    ['line breaks and tabs', 'Half\r\nLife\t2', 'HalfLife2'],
    ['C1 controls, first and last', '\u0080Rocket\u0085 League\u009f', 'Rocket League'],
    ['a right-to-left override', 'Valorant \u202eexe.tnalp', 'Valorant exe.tnalp'],
    ['every embedding, override and isolate', '\u202aa\u202bb\u202cc\u202dd\u2066e\u2067f\u2068g\u2069h', 'abcdefgh'],
  ])('removes %s', (_, text, want) => {
    expect(stripUnsafeChars(text)).toBe(want);
  });

  it.each([
    ['a high half at the end', 'Elden \ud83c', 'Elden \ufffd'],
    ['a low half at the start', '\udfae Ring', '\ufffd Ring'],
    ['two high halves in a row', '\ud83c\ud83cX', '\ufffd\ufffdX'],
  ])('turns %s into a replacement character, so the text can be put in a link', (_, text, want) => {
    const clean = stripUnsafeChars(text);
    expect(clean).toBe(want);
    expect(() => encodeURIComponent(clean)).not.toThrow();
  });

  it('keeps the characters just outside those ranges and ordinary text', () => {
    // space, no-break space, the marks beside the overrides, U+2065, U+206A
    const kept = ' \u00a0\u200e\u200f\u2029\u202f\u2065\u206a Café Ação ™ 原神 🎮';
    expect(stripUnsafeChars(kept)).toBe(kept);
  });
});

describe('withSafeTexts', () => {
  it('cleans every text of a nested record and leaves the rest and its input alone', () => {
    const when = new Date(2026, 11, 16);
    const raw = {
      host: 'PC\u0000',
      cpuNucleosN: 8,
      gpu: null,
      disco: [{ nome: 'SSD\u202e', usoPct: 40 }, 'D:\u0007'],
      when,
    };
    const copy = structuredClone(raw);
    const clean = withSafeTexts(raw);
    expect(clean).toStrictEqual({ host: 'PC', cpuNucleosN: 8, gpu: null, disco: [{ nome: 'SSD', usoPct: 40 }, 'D:'], when });
    expect(clean.when).toBe(when);
    expect(raw).toStrictEqual(copy);
  });
});
