/// <reference types="vite/client" />
// Imported rather than referenced by path so the build hashes it under /a/
// with the script and the host embeds it with everything else.
import logoUrl from '../assets/logo.png';

export const LOGO_URL: string = logoUrl;
