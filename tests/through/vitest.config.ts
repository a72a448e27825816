// Runs the page's pure modules on the program's answers for the simulated
// PCs (see ../suites/ps-through.sh). No imports: this folder has no
// node_modules, so the test uses vitest's globals.
import { fileURLToPath } from 'node:url';

export default {
  root: fileURLToPath(new URL('.', import.meta.url)),
  // Vite's cache goes beside the answers, not into the source tree.
  cacheDir: `${process.env.KOVATUNE_THROUGH_DIR ?? '/tmp/kovatune-through'}/.vite`,
  test: {
    globals: true,
    environment: 'node',
    include: ['*.check.ts'],
  },
};
