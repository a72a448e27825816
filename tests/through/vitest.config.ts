// Runs the page's pure modules on the program's answers for the simulated
// PCs (see ../suites/ps-through.sh). No imports: this folder has no
// node_modules, so the test uses vitest's globals.
import { fileURLToPath } from 'node:url';

export default {
  root: fileURLToPath(new URL('.', import.meta.url)),
  test: {
    globals: true,
    environment: 'node',
    include: ['*.check.ts'],
  },
};
