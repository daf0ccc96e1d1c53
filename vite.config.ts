import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import { resolve } from 'node:path';

// The page is compiled into the program; the host serves it from velnor://app/.
// Qt WebEngine 6.4 is Chromium 102, so that is the build target.
export default defineConfig({
  root: resolve(__dirname, 'page'),
  base: '/',
  plugins: [react()],
  resolve: {
    alias: {
      '@': resolve(__dirname, 'page'),
      // The grammar checker reads its WebAssembly from a file only under Node; in the page it
      // fetches it from the page's own files, so its Node-only import has nothing to resolve to.
      fs: resolve(__dirname, 'page/editor/grammar/no-fs.ts'),
    },
  },
  // The grammar checker's worker is a module (it loads its WebAssembly beside it).
  worker: { format: 'es' },
  build: {
    target: 'chrome102',
    outDir: process.env.VELNOR_PAGE_OUT ?? resolve(__dirname, 'page/dist'),
    emptyOutDir: true,
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 4096,
    modulePreload: { polyfill: false },
  },
  test: {
    root: __dirname,
    include: ['page/**/*.test.{ts,tsx}'],
    environment: 'jsdom',
  },
});
