// The React baseline, built with the options the pages' own build uses, so the sizes differ
// only by what the pages add. Built by bench/run into bench/out/react.
import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';
import { SCRIPT_OUTPUT } from '../../../vite.config';

const here = fileURLToPath(new URL('.', import.meta.url));

export default defineConfig({
  root: here,
  base: '/',
  logLevel: 'warn',
  plugins: [react()],
  build: {
    ...SCRIPT_OUTPUT,
    outDir: fileURLToPath(new URL('../../out/react', import.meta.url)),
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: false,
    rollupOptions: {
      input: { main: `${here}index.html` },
      output: {
        inlineDynamicImports: true,
        entryFileNames: 'assets/[name]-[hash].js',
        assetFileNames: 'assets/[name]-[hash][extname]',
      },
    },
  },
});
