import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { APP_STORAGE_NAME } from '../constants';
import { OUTSIDE_APP, ShellError } from './index';
import { Store, type StoreValue } from './store';
import { installShellMock, type ShellMock } from './testing';
import type { ShellGlobal } from './types';

/** The store handle both clients give: the TypeScript wrapper and the injected page script. */
interface StoreHandle {
  get(key: string): Promise<unknown>;
  set(key: string, value: StoreValue): Promise<void>;
  save(): Promise<void>;
}

interface PageStoreApi {
  load(path: string): Promise<StoreHandle>;
}

// The script the native side injects into every page, run here the way the shell runs it.
const PAGE_SCRIPT = readFileSync(
  join(dirname(fileURLToPath(import.meta.url)), '../../native/shell/plugins/store/store.js'),
  'utf8',
);

function runPageScript(): PageStoreApi {
  const api = window.__SHELL__ as ShellGlobal & { plugins?: Record<string, unknown> };
  api.plugins = {};
  // eslint-disable-next-line @typescript-eslint/no-implied-eval -- the script is injected as text
  const script = new Function(PAGE_SCRIPT) as () => void;
  script();
  return api.plugins.store as PageStoreApi;
}

/** Answers the store commands the way the native plugin does, from one map per store name. */
function nativeStores(shell: ShellMock): Map<string, Map<string, unknown>> {
  const stores = new Map<string, Map<string, unknown>>();
  const storeOf = (args: unknown) => {
    const { path } = args as { path: string };
    if (!stores.has(path)) stores.set(path, new Map());
    return stores.get(path) as Map<string, unknown>;
  };
  shell.handle('plugin:store|load', (args) => {
    storeOf(args);
    return null;
  });
  shell.handle('plugin:store|get', (args) => {
    const store = storeOf(args);
    const { key } = args as { key: string };
    return store.has(key) ? [true, store.get(key)] : [false, null];
  });
  shell.handle('plugin:store|set', (args) => {
    const { key, value } = args as { key: string; value: unknown };
    storeOf(args).set(key, value);
    return null;
  });
  shell.handle('plugin:store|save', () => null);
  return stores;
}

async function rejectionText(promise: Promise<unknown>): Promise<string> {
  try {
    await promise;
  } catch (reason) {
    return reason instanceof Error ? reason.message : String(reason);
  }
  throw new Error('expected a rejection');
}

const clients: [string, (path: string) => Promise<StoreHandle>][] = [
  ['the TypeScript wrapper', (path) => Store.load(path)],
  ['the page script', (path) => runPageScript().load(path)],
];

describe.each(clients)('the store through %s', (_, load) => {
  it('names its store in every command it sends', async () => {
    const shell = installShellMock();
    nativeStores(shell);
    const store = await load(APP_STORAGE_NAME);
    await store.set('theme', 'dark');
    await expect(store.get('theme')).resolves.toBe('dark');
    await store.save();
    expect(shell.invokes).toEqual([
      { cmd: 'plugin:store|load', args: { path: APP_STORAGE_NAME } },
      { cmd: 'plugin:store|set', args: { path: APP_STORAGE_NAME, key: 'theme', value: 'dark' } },
      { cmd: 'plugin:store|get', args: { path: APP_STORAGE_NAME, key: 'theme' } },
      { cmd: 'plugin:store|save', args: { path: APP_STORAGE_NAME } },
    ]);
  });

  it('reads an absent key as undefined and keeps stored values as they are', async () => {
    const shell = installShellMock();
    const stores = nativeStores(shell);
    const store = await load(APP_STORAGE_NAME);
    await expect(store.get('quitType')).resolves.toBeUndefined();
    await store.set('quitType', null);
    await expect(store.get('quitType')).resolves.toBeNull();
    await store.set('realtimeTranslatorTransparentLevel', 40);
    await store.set('list', [1, { a: false }]);
    await expect(store.get('realtimeTranslatorTransparentLevel')).resolves.toBe(40);
    await expect(store.get('list')).resolves.toEqual([1, { a: false }]);
    // A value another window (or the native side) set is what this page reads.
    stores.get(APP_STORAGE_NAME)?.set('globalShortCut', 'Disabled');
    await expect(store.get('globalShortCut')).resolves.toBe('Disabled');
  });

  it('fails with the native error text', async () => {
    const shell = installShellMock();
    nativeStores(shell);
    const refused =
      'invalid args `path` for command `load`: store name "../x" is not a plain file name: it contains a path separator';
    shell.fail('plugin:store|load', refused);
    await expect(rejectionText(load('../x'))).resolves.toBe(refused);

    nativeStores(shell);
    const store = await load(APP_STORAGE_NAME);
    shell.fail('plugin:store|save', 'store zarevo-plus-store.bin was not saved: disk full');
    await expect(rejectionText(store.save())).resolves.toBe(
      'store zarevo-plus-store.bin was not saved: disk full',
    );
  });
});

describe('the TypeScript wrapper', () => {
  it('fails with a ShellError, outside the application too', async () => {
    await expect(Store.load(APP_STORAGE_NAME)).rejects.toThrow(new ShellError(OUTSIDE_APP));
    const shell = installShellMock();
    nativeStores(shell);
    shell.fail('plugin:store|get', 'no store');
    const store = await Store.load(APP_STORAGE_NAME);
    await expect(store.get('theme')).rejects.toBeInstanceOf(ShellError);
  });

  it.each([
    ['a string', 'dark', 'dark'],
    ['an empty string', '', ''],
    ['a number', 1, undefined],
    ['a boolean', true, undefined],
    ['null', null, undefined],
  ])('reads %s as text only when it is one', async (_, stored, expected) => {
    const shell = installShellMock();
    nativeStores(shell);
    const store = await Store.load(APP_STORAGE_NAME);
    await store.set('theme', stored);
    await expect(store.getString('theme')).resolves.toBe(expected);
  });
});
