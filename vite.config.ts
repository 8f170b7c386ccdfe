import react from '@vitejs/plugin-react';
import license, { type Dependency } from 'rollup-plugin-license';
import { defineConfig, type PluginOption } from 'vite';
import { version } from './package.json';

// Licences we can ship in the bundle without further review; anything else fails the build.
const ALLOWED_LICENSES = '(MIT OR ISC OR BSD-2-Clause OR BSD-3-Clause OR Apache-2.0 OR 0BSD)';

/** The shell opens one notices page per platform word, named after the version. */
const NOTICES_PAGES = ['win', 'mac'].map((platform) => `${platform}_${version}.html`);

function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

function noticesHtml(dependencies: Dependency[]): string {
  const entries = dependencies
    .filter((d): d is Dependency & { name: string } => d.name !== null)
    .sort((a, b) => a.name.localeCompare(b.name))
    .map((d) => {
      const name = escapeHtml(d.name);
      const ver = escapeHtml(d.version ?? '');
      const licence = escapeHtml(d.license ?? '');
      const home = d.homepage
        ? `<p><a href="${escapeHtml(d.homepage)}">${escapeHtml(d.homepage)}</a></p>`
        : '';
      const text = d.licenseText ? `<pre>${escapeHtml(d.licenseText.trim())}</pre>` : '';
      const notice = d.noticeText ? `<pre>${escapeHtml(d.noticeText.trim())}</pre>` : '';
      return `<section data-name="${name}" data-version="${ver}" data-license="${licence}">
<h2>${name} ${ver}</h2>
<p>Licence: ${licence}</p>
${home}${text}${notice}
</section>`;
    });
  return `<!doctype html>
<html lang="en">
<head>
<meta charset="UTF-8" />
<meta name="viewport" content="width=device-width, initial-scale=1.0" />
<title>Open-source notices - Zarevo Didu</title>
<style>
body { font: 15px/1.5 sans-serif; margin: 2em auto; max-width: 48em; padding: 0 1em; color: #222; }
h2 { font-size: 1.1em; margin-top: 2em; }
pre { white-space: pre-wrap; background: #f4f4f4; padding: 1em; font-size: 0.85em; }
</style>
</head>
<body>
<h1>Open-source notices</h1>
<p>Zarevo Didu ${escapeHtml(version)} includes the following open-source packages.</p>
${entries.join('\n')}
</body>
</html>
`;
}

/** Writes the notices pages from the packages that actually ended up in the bundle. */
function noticesPages(): PluginOption {
  let bundled: Dependency[] = [];
  return [
    {
      ...license({
        thirdParty: {
          allow: { test: ALLOWED_LICENSES, failOnUnlicensed: true, failOnViolation: true },
          output: (dependencies) => {
            bundled = dependencies;
          },
        },
      }),
      apply: 'build',
    },
    {
      name: 'notices-pages',
      apply: 'build',
      generateBundle() {
        const source = noticesHtml(bundled);
        for (const fileName of NOTICES_PAGES) {
          this.emitFile({ type: 'asset', fileName, source });
        }
      },
    },
  ];
}

export default defineConfig({
  base: '/',
  plugins: [react(), noticesPages()],
  server: {
    port: 1420,
    strictPort: true,
  },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // The shell serves every file itself; fonts and pictures stay separate files.
    assetsInlineLimit: 0,
    // One chunk, so nothing to preload.
    modulePreload: false,
    rollupOptions: {
      input: { main: 'index.html' },
      output: {
        inlineDynamicImports: true,
        entryFileNames: 'assets/[name]-[hash].js',
        assetFileNames: 'assets/[name]-[hash][extname]',
      },
    },
  },
});
