import react from '@vitejs/plugin-react';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join, resolve as resolvePath } from 'node:path';
import license, { type Dependency } from 'rollup-plugin-license';
import { defineConfig, type BuildOptions, type PluginOption } from 'vite';
import { version } from './package.json';

// Licences we can ship in the bundle without further review; anything else fails the build.
const ALLOWED_LICENSES = '(MIT OR ISC OR BSD-2-Clause OR BSD-3-Clause OR Apache-2.0 OR 0BSD)';

/** The shell opens one notices page per platform word, named after the version. */
const NOTICES_PAGES = ['win', 'mac'].map((platform) => `${platform}_${version}.html`);

/**
 * Packages whose files ship as they are (the font), with the file holding their licence;
 * the bundle's licence collector never sees them, so their notices are written from here.
 */
const SHIPPED_ASSETS = [{ name: 'pretendard', licenseFile: 'dist/LICENSE.txt' }];

interface AssetNotice {
  name: string;
  version: string;
  license: string;
  licenseText: string;
}

function assetNotices(): AssetNotice[] {
  const require = createRequire(import.meta.url);
  return SHIPPED_ASSETS.map(({ name, licenseFile }) => {
    const manifest = require.resolve(`${name}/package.json`);
    const pkg = JSON.parse(readFileSync(manifest, 'utf8')) as { version: string; license: string };
    return {
      name,
      version: pkg.version,
      license: pkg.license,
      licenseText: readFileSync(join(dirname(manifest), licenseFile), 'utf8'),
    };
  });
}

function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

function noticesHtml(dependencies: Dependency[], assets: AssetNotice[]): string {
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
  const assetSections = assets.map(
    (
      a,
    ) => `<section data-asset-name="${escapeHtml(a.name)}" data-version="${escapeHtml(a.version)}" data-license="${escapeHtml(a.license)}">
<h2>${escapeHtml(a.name)} ${escapeHtml(a.version)} (font files)</h2>
<p>Licence: ${escapeHtml(a.license)}</p>
<pre>${escapeHtml(a.licenseText.trim())}</pre>
</section>`,
  );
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
${assetSections.join('\n')}
</body>
</html>
`;
}

/**
 * Each language's texts as one string handed to JSON.parse instead of an object literal: the
 * web process reads a long string far faster than thousands of properties, before every page
 * can start, and the texts come out the same.
 */
function textsAsJson(): PluginOption {
  const prefix = '\0texts:';
  return {
    name: 'texts-as-json',
    enforce: 'pre',
    resolveId(source, importer) {
      if (!importer || !/\/langs\/[a-z]+\.json$/.test(source)) return null;
      // An id without ".json", so that Vite's own JSON transform leaves it alone.
      return prefix + resolvePath(dirname(importer), source.slice(0, -'.json'.length));
    },
    load(id) {
      if (!id.startsWith(prefix)) return null;
      const file = `${id.slice(prefix.length)}.json`;
      this.addWatchFile(file);
      const text = JSON.stringify(JSON.parse(readFileSync(file, 'utf8')));
      return `export default JSON.parse(${JSON.stringify(text)});`;
    },
  };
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
        const source = noticesHtml(bundled, assetNotices());
        for (const fileName of NOTICES_PAGES) {
          this.emitFile({ type: 'asset', fileName, source });
        }
      },
    },
  ];
}

/** How the script module is written; the benchmark's React baseline is built the same way. */
export const SCRIPT_OUTPUT = {
  // The web process is WebKitGTK 2.40 or newer, a Safari 16.4 of its time: no syntax to lower.
  target: 'es2022',
  // Slower than esbuild's minifier, and 12 kB gzip smaller.
  minify: 'terser',
  terserOptions: {
    ecma: 2020,
    module: true,
    compress: { passes: 2 },
    // The texts' letters as escapes: the web process keeps a script with any character beyond
    // Latin-1 as a 16-bit string, and decoding and parsing that took the first paint 25 ms more.
    format: { ascii_only: true },
  },
} satisfies BuildOptions;

export default defineConfig({
  base: '/',
  plugins: [textsAsJson(), react(), noticesPages()],
  define: {
    // The reporter's own logging is compiled out: it is never turned on.
    __SENTRY_DEBUG__: 'false',
  },
  resolve: {
    // React 19 has the hook the shim stands in for (and the shim hands it over as it is).
    alias: { 'use-sync-external-store/shim': 'react' },
  },
  server: {
    port: 1420,
    strictPort: true,
  },
  build: {
    outDir: 'dist',
    ...SCRIPT_OUTPUT,
    emptyOutDir: true,
    // The shell serves every file itself; fonts and pictures stay separate files.
    assetsInlineLimit: 0,
    // One chunk, so nothing to preload.
    modulePreload: false,
    // The one module is big by design; the shell serves it compressed.
    chunkSizeWarningLimit: 4096,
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
