import { describe, expect, it } from 'vitest';
import versionFile from '../../../VERSION?raw';
import { contactSettings, versionText } from './tables';

describe('version text', () => {
  it.each([
    ['2.0.0\n', 'v2.0'],
    ['2.1.7', 'v2.1'],
    ['10.12.3\r\n', 'v10.12'],
  ])('%j reads as %s', (file, text) => {
    expect(versionText(file)).toBe(text);
  });

  it.each(['', 'v2.0.0', '2.0', '2.0.0-rc1', '2.0.0\n3.0.0'])('refuses %j', (file) => {
    expect(() => versionText(file)).toThrow(/VERSION holds/);
  });

  it('the side bar text comes from the VERSION file the builds read', () => {
    const [major, minor] = versionFile.trim().split('.');
    expect(contactSettings.versao).toBe(`v${major}.${minor}`);
  });
});
