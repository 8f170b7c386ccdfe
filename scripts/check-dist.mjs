// Checks the built page file set in dist/ before the native build embeds it: the exact
// file names, the page documents' heads and scripts, and the notices against the lock file.
// Runs after every `npm run build`; exits non-zero with a list of problems.
import { readdir, readFile } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { JSDOM } from 'jsdom';

const HASH = '[A-Za-z0-9_-]{6,}';
const TITLE = 'Zarevo Didu';
const VIEWPORT = 'width=device-width, initial-scale=1.0';

/**
 * @typedef {{ packages?: Record<string, { version?: string, license?: string, dev?: boolean }> }} Lock
 * @typedef {{ version: string, lock: Lock, dependencies: string[] }} CheckOptions
 * @typedef {{ name: string, version: string, license: string }} NoticeEntry
 */

/** The two guides' pictures, by light and dark theme and Korean and other languages. */
const GUIDE_PICTURES = ['screen-capture', 'microphone'].flatMap((guide) =>
  ['', 'dark-'].flatMap((theme) => ['kr', 'en'].map((lang) => `${guide}-auth-img-${theme}${lang}`)),
);

/** @param {string} text */
function escapeRe(text) {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

/** @param {string} pattern */
function exact(pattern) {
  return new RegExp(`^${pattern}$`);
}

/**
 * Every file the set may hold, each rule capturing the file's name without its hash; the
 * required ones must be there.
 * A rule with `notice` names the package whose licence the notices pages must carry.
 * @param {string} version
 * @returns {{ what: string, re: RegExp, required: boolean, notice?: string }[]}
 */
function fileRules(version) {
  const v = escapeRe(version);
  return [
    { what: 'the page document', re: exact('(index)\\.html'), required: true },
    { what: 'the blank page', re: exact('(blank)\\.html'), required: true },
    { what: 'the Windows notices page', re: exact(`(win_${v})\\.html`), required: true },
    { what: 'the macOS notices page', re: exact(`(mac_${v})\\.html`), required: true },
    { what: 'the script module', re: exact(`(assets/main)-${HASH}\\.js`), required: true },
    { what: 'the stylesheet', re: exact(`(assets/main)-${HASH}\\.css`), required: true },
    {
      what: 'the font',
      re: exact(`(assets/PretendardVariable)-${HASH}\\.woff2`),
      required: true,
      notice: 'pretendard',
    },
    { what: 'the icon', re: exact(`(assets/icon)-${HASH}\\.png`), required: true },
    ...[1, 2, 3, 4, 5].map((n) => ({
      what: `welcome slide ${n}`,
      re: exact(`(assets/slide-${n})-${HASH}\\.svg`),
      required: true,
    })),
    ...GUIDE_PICTURES.map((name) => ({
      what: `the permission guide picture ${name}`,
      re: exact(`(assets/${name})-${HASH}\\.svg`),
      required: true,
    })),
  ];
}

/**
 * @param {string} dir
 * @param {string} [prefix]
 * @returns {Promise<string[]>} paths relative to dir, with "/" separators
 */
async function listFiles(dir, prefix = '') {
  const found = [];
  for (const entry of await readdir(join(dir, prefix), { withFileTypes: true })) {
    const path = prefix ? `${prefix}/${entry.name}` : entry.name;
    if (entry.isDirectory()) {
      found.push(...(await listFiles(dir, path)));
    } else {
      found.push(path);
    }
  }
  return found;
}

/**
 * @param {string[]} files
 * @param {string} version
 */
function fileSetProblems(files, version) {
  const problems = [];
  const rules = fileRules(version);
  for (const file of files) {
    if (!rules.some((rule) => rule.re.test(file))) {
      problems.push(`unexpected file ${file}`);
    }
  }
  for (const rule of rules.filter((r) => r.required)) {
    if (!files.some((file) => rule.re.test(file))) {
      problems.push(`missing ${rule.what}`);
    }
  }
  // Two hashes of one name mean a second chunk or a stale copy.
  const stems = new Map();
  for (const file of files) {
    for (const rule of rules) {
      const match = rule.re.exec(file);
      if (match) {
        const stem = `${match[1]}${file.slice(file.lastIndexOf('.'))}`;
        stems.set(stem, (stems.get(stem) ?? 0) + 1);
      }
    }
  }
  for (const [stem, count] of stems) {
    if (count > 1) {
      problems.push(`${count} files for ${stem}`);
    }
  }
  return problems;
}

/**
 * @param {Document} doc
 * @param {string} file
 */
function headProblems(doc, file) {
  const problems = [];
  if (doc.doctype?.name !== 'html') {
    problems.push(`${file}: no HTML5 doctype`);
  }
  if (doc.documentElement.lang !== 'en') {
    problems.push(`${file}: lang is "${doc.documentElement.lang}", not "en"`);
  }
  const charset = doc.querySelector('meta[charset]')?.getAttribute('charset');
  if (charset?.toLowerCase() !== 'utf-8') {
    problems.push(`${file}: character set is ${charset ?? 'not declared'}, not UTF-8`);
  }
  const viewport = doc.querySelector('meta[name="viewport"]')?.getAttribute('content');
  if (viewport !== VIEWPORT) {
    problems.push(`${file}: viewport is "${viewport ?? ''}"`);
  }
  if (doc.title !== TITLE) {
    problems.push(`${file}: title is "${doc.title}"`);
  }
  return problems;
}

/**
 * @param {Document} doc
 * @param {string} file
 */
function bodyProblems(doc, file) {
  const children = [...doc.body.children];
  const root = children[0];
  if (children.length !== 1 || root.tagName !== 'DIV' || root.id !== 'root') {
    return [`${file}: the body must hold only <div id="root">`];
  }
  if (root.childNodes.length > 0 || doc.body.textContent?.trim()) {
    return [`${file}: the root element or the body is not empty`];
  }
  return [];
}

/**
 * The one module script or stylesheet: its URL names a file of the set, and it is requested
 * in anonymous cross-origin mode.
 * @param {Element[]} elements
 * @param {string} attr
 * @param {RegExp} url
 * @param {string[]} files
 * @param {string} what
 */
function loadProblems(elements, attr, url, files, what) {
  if (elements.length !== 1) {
    return [`index.html: ${elements.length} ${what}s, expected one`];
  }
  const [element] = elements;
  const problems = [];
  const target = element.getAttribute(attr) ?? '';
  if (!url.test(target) || !files.includes(target.slice(1))) {
    problems.push(`index.html: the ${what} points at "${target}", no file of the set`);
  }
  const crossorigin = element.getAttribute('crossorigin');
  if (crossorigin === null || !['', 'anonymous'].includes(crossorigin)) {
    problems.push(`index.html: the ${what} is not loaded with crossorigin (anonymous)`);
  }
  return problems;
}

/**
 * @param {Document} doc
 * @param {string[]} files
 */
function indexProblems(doc, files) {
  const scripts = [...doc.querySelectorAll('script')];
  const links = [...doc.querySelectorAll('link')];
  const stylesheets = links.filter((l) => l.getAttribute('rel') === 'stylesheet');
  const problems = [
    ...headProblems(doc, 'index.html'),
    ...bodyProblems(doc, 'index.html'),
    ...loadProblems(scripts, 'src', exact(`/assets/main-${HASH}\\.js`), files, 'script'),
    ...loadProblems(stylesheets, 'href', exact(`/assets/main-${HASH}\\.css`), files, 'stylesheet'),
  ];
  if (scripts.length === 1 && scripts[0].getAttribute('type') !== 'module') {
    problems.push('index.html: the script is not a module');
  }
  for (const link of links.filter((l) => l.getAttribute('rel') !== 'stylesheet')) {
    problems.push(`index.html: unexpected <link rel="${link.getAttribute('rel') ?? ''}">`);
  }
  return problems;
}

/**
 * @param {Document} doc
 * @returns {NoticeEntry[]}
 */
function noticeEntries(doc) {
  return [...doc.querySelectorAll('section[data-name]')].map((section) => ({
    name: section.getAttribute('data-name') ?? '',
    version: section.getAttribute('data-version') ?? '',
    license: section.getAttribute('data-license') ?? '',
  }));
}

/**
 * Packages whose files (a font, say) ship as they are rather than inside the script.
 * @param {Document} doc
 * @returns {NoticeEntry[]}
 */
function assetEntries(doc) {
  return [...doc.querySelectorAll('section[data-asset-name]')].map((section) => ({
    name: section.getAttribute('data-asset-name') ?? '',
    version: section.getAttribute('data-version') ?? '',
    license: section.getAttribute('data-license') ?? '',
  }));
}

/**
 * Each listed package must be a runtime package of the lock file, with its locked version and
 * licence, and every runtime dependency must be listed. Packages whose files ship must be
 * listed too, with their locked version and licence.
 * @param {Document} doc
 * @param {string} file
 * @param {CheckOptions} options
 * @param {string[]} shippedAssets packages whose files are in the set
 */
function noticesProblems(doc, file, { lock, dependencies }, shippedAssets) {
  const problems = [];
  const entries = noticeEntries(doc);
  if (!doc.title) {
    problems.push(`${file}: no title`);
  }
  if (doc.querySelector('script')) {
    problems.push(`${file}: holds a script`);
  }
  const locked = Object.entries(lock.packages ?? {});
  for (const entry of entries) {
    const copies = locked.filter(([key]) => key.endsWith(`node_modules/${entry.name}`));
    const match = copies.find(([, p]) => p.version === entry.version)?.[1];
    if (!match) {
      problems.push(
        `${file}: lists ${entry.name} ${entry.version}, which the lock file does not hold`,
      );
    } else if (match.dev) {
      problems.push(`${file}: ${entry.name} is a development package, yet it was bundled`);
    } else if (!entry.license || entry.license !== match.license) {
      problems.push(
        `${file}: ${entry.name} is listed under licence "${entry.license}", the lock file says "${match.license ?? ''}"`,
      );
    }
  }
  for (const dependency of dependencies) {
    if (!entries.some((e) => e.name === dependency)) {
      problems.push(`${file}: does not list ${dependency}, a runtime dependency`);
    }
  }
  const assets = assetEntries(doc);
  for (const asset of assets) {
    const match = locked.find(
      ([key, p]) => key.endsWith(`node_modules/${asset.name}`) && p.version === asset.version,
    )?.[1];
    if (!match) {
      problems.push(
        `${file}: lists the files of ${asset.name} ${asset.version}, which the lock file does not hold`,
      );
    } else if (!asset.license || asset.license !== match.license) {
      problems.push(
        `${file}: the files of ${asset.name} are listed under licence "${asset.license}", the lock file says "${match.license ?? ''}"`,
      );
    }
  }
  for (const name of shippedAssets) {
    if (!assets.some((a) => a.name === name)) {
      problems.push(`${file}: does not carry the licence of ${name}, whose files ship`);
    }
  }
  return problems;
}

/**
 * @param {string} distDir
 * @param {CheckOptions} options
 * @returns {Promise<string[]>} the problems found; empty when the set is right
 */
export async function checkDist(distDir, options) {
  let files;
  try {
    files = (await listFiles(distDir)).sort();
  } catch {
    return [`no built file set at ${distDir}`];
  }
  const problems = fileSetProblems(files, options.version);
  const shippedAssets = fileRules(options.version)
    .filter((rule) => rule.notice && files.some((file) => rule.re.test(file)))
    .map((rule) => /** @type {string} */ (rule.notice));

  /** @param {string} file */
  const parse = async (file) =>
    files.includes(file)
      ? new JSDOM(await readFile(join(distDir, file), 'utf8')).window.document
      : null;

  // The web process keeps a script or stylesheet with any character beyond Latin-1 as a 16-bit
  // string, which the first paint pays for: the minifier writes the script's as escapes, and a
  // stylesheet needs its own (`\2192` for an arrow).
  for (const file of files.filter((f) => /\.(js|css)$/.test(f))) {
    if (/\P{ASCII}/u.test(await readFile(join(distDir, file), 'utf8'))) {
      problems.push(`${file} holds characters beyond ASCII`);
    }
  }

  const index = await parse('index.html');
  if (index) {
    problems.push(...indexProblems(index, files));
  }
  const blank = await parse('blank.html');
  if (blank) {
    problems.push(...headProblems(blank, 'blank.html'), ...bodyProblems(blank, 'blank.html'));
    if (blank.querySelector('script')) {
      problems.push('blank.html: holds a script');
    }
  }
  /** @type {string[]} */
  const noticeLists = [];
  for (const platform of ['win', 'mac']) {
    const file = `${platform}_${options.version}.html`;
    const doc = await parse(file);
    if (doc) {
      problems.push(...noticesProblems(doc, file, options, shippedAssets));
      noticeLists.push(JSON.stringify([noticeEntries(doc), assetEntries(doc)]));
    }
  }
  if (noticeLists.length === 2 && noticeLists[0] !== noticeLists[1]) {
    problems.push('the Windows and macOS notices pages list different packages');
  }
  return problems;
}

async function main() {
  const root = fileURLToPath(new URL('..', import.meta.url));
  /**
   * @param {string} name
   * @returns {Promise<unknown>}
   */
  const readJson = async (name) => {
    /** @type {unknown} */
    const value = JSON.parse(await readFile(join(root, name), 'utf8'));
    return value;
  };
  const pkg = /** @type {{ version: string, dependencies?: Record<string, string> }} */ (
    await readJson('package.json')
  );
  const distDir = join(root, 'dist');
  const problems = await checkDist(distDir, {
    version: pkg.version,
    lock: /** @type {Lock} */ (await readJson('package-lock.json')),
    dependencies: Object.keys(pkg.dependencies ?? {}),
  });
  if (problems.length > 0) {
    console.error(`dist check failed:\n${problems.map((p) => `  - ${p}`).join('\n')}`);
    process.exitCode = 1;
  } else {
    console.log(`dist check passed: ${(await listFiles(distDir)).length} files`);
  }
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  await main();
}
