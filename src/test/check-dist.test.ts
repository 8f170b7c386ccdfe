// @vitest-environment node
import { mkdtemp, mkdir, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { checkDist } from '../../scripts/check-dist.mjs';

const VERSION = '1.10.0';
const HEAD = `<meta charset="UTF-8" />
<meta name="viewport" content="width=device-width, initial-scale=1.0" />
<title>Zarevo Didu</title>`;
const SCRIPT = '<script type="module" crossorigin src="/assets/main-CN70wl_-.js"></script>';
const STYLE = '<link rel="stylesheet" crossorigin href="/assets/main-DvNMnejc.css">';

const page = (head: string, body = '<div id="root"></div>') =>
  `<!doctype html><html lang="en"><head>${head}</head><body>${body}</body></html>`;

const FONT_NOTICE = [['pretendard', '1.3.9', 'OFL-1.1']];

const notices = (entries: string[][], assets: string[][] = FONT_NOTICE) =>
  page(
    '<title>Open-source notices</title>',
    [
      ...entries.map(
        ([n, v, l]) =>
          `<section data-name="${n}" data-version="${v}" data-license="${l}"></section>`,
      ),
      ...assets.map(
        ([n, v, l]) =>
          `<section data-asset-name="${n}" data-version="${v}" data-license="${l}"></section>`,
      ),
    ].join(''),
  );

/** The page document with the given tags after the common head. */
const index = (tags: string, body?: string) => ({ 'index.html': page(`${HEAD}${tags}`, body) });

const LISTED = [
  ['react', '19.3.1', 'MIT'],
  ['scheduler', '0.28.0', 'MIT'],
];

/** What a correct build leaves, as file name → content. */
const GOOD: Record<string, string> = {
  ...index(`${SCRIPT}${STYLE}`),
  'blank.html': page(HEAD),
  'win_1.10.0.html': notices(LISTED),
  'mac_1.10.0.html': notices(LISTED),
  'assets/main-CN70wl_-.js': 'console.log(1)',
  'assets/main-DvNMnejc.css': 'body{}',
  'assets/PretendardVariable-Ab12Cd34.woff2': '',
  'assets/icon-Zx9-Yw8_.png': '',
  'assets/slide-1-Ab12Cd34.svg': '<svg/>',
  'assets/slide-2-Ab-2Cd34.svg': '<svg/>',
  'assets/slide-3-Ab12Cd34.svg': '<svg/>',
  'assets/slide-4-Ab12Cd34.svg': '<svg/>',
  'assets/slide-5-Ab12Cd34.svg': '<svg/>',
  ...Object.fromEntries(
    ['screen-capture', 'microphone'].flatMap((guide) =>
      ['', 'dark-'].flatMap((theme) =>
        ['kr', 'en'].map((lang) => [
          `assets/${guide}-auth-img-${theme}${lang}-Ab12Cd34.svg`,
          '<svg/>',
        ]),
      ),
    ),
  ),
};

const OPTIONS = {
  version: VERSION,
  dependencies: ['react'],
  lock: {
    packages: {
      '': { version: VERSION },
      'node_modules/react': { version: '19.3.1', license: 'MIT' },
      'node_modules/scheduler': { version: '0.28.0', license: 'MIT' },
      'node_modules/vitest': { version: '3.2.7', license: 'MIT', dev: true },
      'node_modules/pretendard': { version: '1.3.9', license: 'OFL-1.1', dev: true },
    },
  },
};

let dir: string | undefined;

async function distOf(files: Record<string, string | null>) {
  dir = await mkdtemp(join(tmpdir(), 'dist-check-'));
  for (const [name, content] of Object.entries(files)) {
    if (content !== null) {
      await mkdir(dirname(join(dir, name)), { recursive: true });
      await writeFile(join(dir, name), content);
    }
  }
  return dir;
}

afterEach(async () => {
  if (dir) {
    await rm(dir, { recursive: true, force: true });
    dir = undefined;
  }
});

describe('checkDist', () => {
  it('accepts a correct file set', async () => {
    expect(await checkDist(await distOf(GOOD), OPTIONS)).toEqual([]);
  });

  it('reports a missing folder', async () => {
    expect(await checkDist(join(tmpdir(), 'no-such-dist-folder'), OPTIONS)).toEqual([
      expect.stringMatching(/no built file set/),
    ]);
  });

  // Each case breaks one thing of a correct set; the problem named must be that thing.
  it.each<[string, Record<string, string | null>, RegExp]>([
    ['a stray file', { 'vite.svg': '<svg/>' }, /unexpected file vite\.svg/],
    [
      'a script with text beyond ASCII',
      { 'assets/main-CN70wl_-.js': 'console.log("번역")' },
      /assets\/main-CN70wl_-\.js holds characters beyond ASCII/,
    ],
    [
      'a stylesheet with text beyond ASCII',
      { 'assets/main-DvNMnejc.css': 'a::after{content:"→"}' },
      /assets\/main-DvNMnejc\.css holds characters beyond ASCII/,
    ],
    ['a second chunk', { 'assets/vendor-Xy12Ab34.js': '' }, /unexpected file assets\/vendor/],
    [
      'a second build of the module',
      { 'assets/main-Other123.js': '' },
      /2 files for assets\/main\.js/,
    ],
    ['a picture outside the known set', { 'assets/slide-6-Ab12Cd34.svg': '' }, /unexpected file/],
    ['a missing font', { 'assets/PretendardVariable-Ab12Cd34.woff2': null }, /missing the font/],
    ['a missing icon', { 'assets/icon-Zx9-Yw8_.png': null }, /missing the icon/],
    ['a missing slide', { 'assets/slide-4-Ab12Cd34.svg': null }, /missing welcome slide 4/],
    [
      'a stale copy of a slide',
      { 'assets/slide-2-Qq12Rr34.svg': '<svg/>' },
      /2 files for assets\/slide-2\.svg/,
    ],
    [
      'a stale copy of a permission picture',
      { 'assets/microphone-auth-img-dark-kr-Zz99Yy88.svg': '<svg/>' },
      /2 files for assets\/microphone-auth-img-dark-kr\.svg/,
    ],
    [
      'a missing permission picture',
      { 'assets/screen-capture-auth-img-dark-en-Ab12Cd34.svg': null },
      /missing the permission guide picture screen-capture-auth-img-dark-en/,
    ],
    [
      'a permission picture in another format',
      { 'assets/microphone-auth-img-kr-Ab12Cd34.png': '' },
      /unexpected file assets\/microphone-auth-img-kr-Ab12Cd34\.png/,
    ],
    [
      'a shipped font without its licence',
      { 'win_1.10.0.html': notices(LISTED, []), 'mac_1.10.0.html': notices(LISTED, []) },
      /does not carry the licence of pretendard/,
    ],
    [
      'font files of another version',
      {
        'win_1.10.0.html': notices(LISTED, [['pretendard', '1.3.8', 'OFL-1.1']]),
        'mac_1.10.0.html': notices(LISTED, [['pretendard', '1.3.8', 'OFL-1.1']]),
      },
      /files of pretendard 1\.3\.8, which the lock file does not hold/,
    ],
    ['an unhashed asset', { 'assets/icon.png': '' }, /unexpected file assets\/icon\.png/],
    ['a missing notices page', { 'mac_1.10.0.html': null }, /missing the macOS notices page/],
    [
      'a notices page of another version',
      { 'win_1.10.0.html': null, 'win_1.9.0.html': notices(LISTED) },
      /unexpected file win_1\.9\.0\.html/,
    ],
    ['a missing stylesheet', { 'assets/main-DvNMnejc.css': null }, /missing the stylesheet/],
    [
      'a script without crossorigin',
      index(`${SCRIPT.replace(' crossorigin', '')}${STYLE}`),
      /script is not loaded with crossorigin/,
    ],
    [
      'a stylesheet with credentials',
      index(`${SCRIPT}${STYLE.replace('crossorigin', 'crossorigin="use-credentials"')}`),
      /stylesheet is not loaded with crossorigin/,
    ],
    ['two scripts', index(`${SCRIPT}${SCRIPT}${STYLE}`), /2 scripts, expected one/],
    [
      'a classic script',
      index(`${SCRIPT.replace('module', 'text/javascript')}${STYLE}`),
      /not a module/,
    ],
    [
      'a script pointing elsewhere',
      index(`${SCRIPT.replace('CN70wl_-', 'zzzzzzzz')}${STYLE}`),
      /points at "\/assets\/main-zzzzzzzz\.js"/,
    ],
    [
      'a relative script URL',
      index(`${SCRIPT.replace('"/assets', '"./assets')}${STYLE}`),
      /points at "\.\/assets/,
    ],
    [
      'a preload link',
      index(`${SCRIPT}${STYLE}<link rel="modulepreload" href="/x.js">`),
      /unexpected <link rel="modulepreload">/,
    ],
    [
      'a wrong title',
      { 'index.html': page(`${HEAD.replace('Zarevo Didu', 'Vite App')}${SCRIPT}${STYLE}`) },
      /index\.html: title is "Vite App"/,
    ],
    [
      'another language',
      { 'index.html': page(`${HEAD}${SCRIPT}${STYLE}`).replace('lang="en"', 'lang="ko"') },
      /lang is "ko"/,
    ],
    [
      'a missing viewport',
      { 'blank.html': page(HEAD.replace(/<meta name="viewport"[^>]*>/, '')) },
      /blank\.html: viewport/,
    ],
    [
      'more than the root in the body',
      index(`${SCRIPT}${STYLE}`, '<div id="root"></div><noscript>x</noscript>'),
      /body must hold only/,
    ],
    [
      'content in the root',
      index(`${SCRIPT}${STYLE}`, '<div id="root">loading</div>'),
      /not empty/,
    ],
    [
      'a script in the blank page',
      { 'blank.html': page(`${HEAD}${SCRIPT}`) },
      /blank\.html: holds a script/,
    ],
    [
      'a bundled development package',
      {
        'win_1.10.0.html': notices([...LISTED, ['vitest', '3.2.7', 'MIT']]),
        'mac_1.10.0.html': notices([...LISTED, ['vitest', '3.2.7', 'MIT']]),
      },
      /vitest is a development package/,
    ],
    [
      'a package the lock file lacks',
      { 'win_1.10.0.html': notices([...LISTED, ['left-pad', '1.0.0', 'MIT']]) },
      /lists left-pad 1\.0\.0, which the lock file does not hold/,
    ],
    [
      'a wrong version',
      { 'win_1.10.0.html': notices([['react', '18.0.0', 'MIT'], LISTED[1]]) },
      /lists react 18\.0\.0/,
    ],
    [
      'a wrong licence',
      { 'win_1.10.0.html': notices([['react', '19.3.1', 'ISC'], LISTED[1]]) },
      /react is listed under licence "ISC"/,
    ],
    [
      'a runtime dependency left out',
      { 'win_1.10.0.html': notices([LISTED[1]]), 'mac_1.10.0.html': notices([LISTED[1]]) },
      /does not list react, a runtime dependency/,
    ],
    [
      'platform pages that differ',
      { 'win_1.10.0.html': notices([LISTED[0]]) },
      /list different packages/,
    ],
  ])('reports %s', async (_, change, problem) => {
    const problems = await checkDist(await distOf({ ...GOOD, ...change }), OPTIONS);
    expect(problems).toContainEqual(expect.stringMatching(problem));
  });
});
