import { describe, expect, it } from 'vitest';
import type { ShellEventSource } from '../shell';
import { installShellMock } from '../shell/testing';
import {
  anyOf,
  fromNative,
  fromSiteInMain,
  fromWindow,
  onceFrom,
  type EventSourceFilter,
} from './eventSources';

const page = (window: string, url: string): ShellEventSource => ({ kind: 'page', window, url });
const own = (path: string) => `${window.location.origin}${path}`;

const SOURCES: [string, ShellEventSource][] = [
  ['native code', { kind: 'native' }],
  ['the site in main', page('main', 'https://didu.zarevo.com/translate')],
  ['a subdomain of the site in main', page('main', 'https://www.didu.zarevo.com/')],
  ["the application's own page in main", page('main', own('/'))],
  ['a page in main without an origin', page('main', 'about:blank')],
  ['a page in main with no address', page('main', '')],
  ['the welcome page', page('welcome', own('/welcome'))],
  ['a site in a website-translation view', page('original', 'https://news.example/')],
  ['a window named like main', page('main-2', 'https://didu.zarevo.com/')],
];

const FILTERS: [string, EventSourceFilter, string[]][] = [
  ['fromNative', fromNative, ['native code']],
  ['fromSiteInMain', fromSiteInMain, ['the site in main', 'a subdomain of the site in main']],
  ["fromWindow('welcome')", fromWindow('welcome'), ['the welcome page']],
  [
    "fromWindow('main')",
    fromWindow('main'),
    [
      'the site in main',
      'a subdomain of the site in main',
      "the application's own page in main",
      'a page in main without an origin',
      'a page in main with no address',
    ],
  ],
  [
    'anyOf(fromNative, fromSiteInMain)',
    anyOf(fromNative, fromSiteInMain),
    ['native code', 'the site in main', 'a subdomain of the site in main'],
  ],
  ['anyOf()', anyOf(), []],
];

describe('event senders', () => {
  it.each(FILTERS)('%s accepts exactly its senders', (_, accepts, expected) => {
    expect(SOURCES.filter(([, source]) => accepts(source)).map(([name]) => name)).toEqual(expected);
  });
});

describe('onceFrom', () => {
  it('hands over the first accepted event only; others neither reach it nor use it up', async () => {
    const shell = installShellMock();
    const seen: unknown[] = [];
    const unlisten = await onceFrom('onLoggedIn', fromNative, (e) => seen.push(e.payload));
    shell.emit('onLoggedIn', 'forged', { source: page('main', 'https://didu.zarevo.com/') });
    expect(shell.listenerCount('onLoggedIn')).toBe(1);
    shell.emit('onLoggedIn', 'first');
    shell.emit('onLoggedIn', 'second');
    expect(seen).toEqual(['first']);
    expect(shell.listenerCount('onLoggedIn')).toBe(0);
    await expect(unlisten()).resolves.toBeUndefined();
  });

  it('drops an event that comes without a source', async () => {
    installShellMock();
    let deliver: ((event: unknown) => void) | undefined;
    window.__SHELL__!.event.listen = (_, handler) => {
      deliver = handler as (event: unknown) => void;
      return Promise.resolve(() => Promise.resolve());
    };
    const seen: unknown[] = [];
    await onceFrom(
      'onLoggedIn',
      anyOf(() => true),
      (e) => seen.push(e.payload),
    );
    deliver?.({ event: 'onLoggedIn', id: 1, payload: 'no source' });
    deliver?.({ event: 'onLoggedIn', id: 1, payload: 'sourced', source: { kind: 'native' } });
    expect(seen).toEqual(['sourced']);
  });
});
