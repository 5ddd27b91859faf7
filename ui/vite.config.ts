import { defineConfig } from 'vite';
import { pdfCharacterMaps } from './vite-pdf-cmaps';

// The page must also run in the desktop host's older Chromium.
export default defineConfig({
  base: './',
  plugins: [pdfCharacterMaps()],
  build: { target: 'es2020', outDir: 'dist', emptyOutDir: true },
  test: { include: ['tests/**/*.test.ts'], environment: 'node', setupFiles: ['tests/setup-indexeddb.ts'] },
});
