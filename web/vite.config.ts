import { defineConfig } from 'vitest/config';

// Output goes under "/a/" with short content hashes; the host embeds dist/
// into the executable, so nothing may be inlined or loaded from elsewhere.
export default defineConfig({
  base: '/',
  // The page reads the program's version from VERSION, beside web/.
  server: { fs: { allow: ['.', '../VERSION'] } },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsDir: 'a',
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    rollupOptions: {
      output: {
        entryFileNames: 'a/[name]-[hash:8].js',
        chunkFileNames: 'a/[name]-[hash:8].js',
        assetFileNames: 'a/[name]-[hash:8][extname]',
      },
    },
  },
  test: {
    environment: 'jsdom',
    setupFiles: ['./src/test-setup.ts'],
    include: ['src/**/*.test.{ts,tsx}'],
    // Rendering the whole dashboard in jsdom takes seconds when the machine is
    // busy; the default 5 s failed tests that were only slow.
    testTimeout: 30_000,
  },
});
