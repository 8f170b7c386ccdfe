import { describe, expect, it } from 'vitest';
import {
  currentWindowLabel,
  emit,
  emitTo,
  invoke,
  invokePlugin,
  listen,
  once,
  OUTSIDE_APP,
  ShellError,
  type ShellEvent,
} from './index';
import { installShellMock } from './testing';
import type { ShellGlobal } from './types';

describe('invoke', () => {
  it.each([
    ['with an object', { key: 'quitType' }],
    ['with bytes', new Uint8Array([1, 2, 3])],
    ['with a buffer', new ArrayBuffer(4)],
    ['without arguments', undefined],
  ])('passes the command and its arguments %s', async (_, args) => {
    const shell = installShellMock();
    shell.handle('is_logged_in', () => true);
    await expect(invoke('is_logged_in', args)).resolves.toBe(true);
    expect(shell.invokes).toEqual([{ cmd: 'is_logged_in', args }]);
  });

  it('resolves with the JSON result', async () => {
    const shell = installShellMock();
    shell.handle('update_info', () => ({ version: '1.10.0', notes: ['a', 'b'], at: undefined }));
    await expect(invoke('update_info')).resolves.toEqual({ version: '1.10.0', notes: ['a', 'b'] });
  });

  it('names plugin commands as plugin:<plugin>|<command>', async () => {
    const shell = installShellMock();
    shell.handle('plugin:store|get', (args) => (args as { key: string }).key.toUpperCase());
    await expect(invokePlugin('store', 'get', { key: 'theme' })).resolves.toBe('THEME');
    expect(shell.invokes.map((i) => i.cmd)).toEqual(['plugin:store|get']);
  });

  it('rejects with a ShellError carrying the command error text', async () => {
    const shell = installShellMock();
    shell.fail('show_main', 'window main does not exist');
    const failure = invoke('show_main');
    await expect(failure).rejects.toBeInstanceOf(ShellError);
    await expect(failure).rejects.toThrow('window main does not exist');
  });

  it('rejects for a command the shell does not answer', async () => {
    installShellMock();
    await expect(invoke('no_such_command')).rejects.toThrow('unhandled command: no_such_command');
  });

  it.each([
    ['plain text', 'denied', 'denied'],
    ['an Error', new Error('broken pipe'), 'broken pipe'],
    ['an object', { code: 3 }, '{"code":3}'],
    ['a value without JSON form', 10n, '10'],
  ])('turns a rejection with %s into a ShellError', async (_, reason, message) => {
    installShellMock();
    // A shell whose rejections are not the plain text the protocol promises.
    // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
    (window.__SHELL__ as ShellGlobal).invoke = () => Promise.reject(reason);
    const failure = invoke('anything');
    await expect(failure).rejects.toBeInstanceOf(ShellError);
    await expect(failure).rejects.toThrow(message);
  });
});

describe('events', () => {
  it('delivers each payload of the event to the handler until unlistened', async () => {
    const shell = installShellMock();
    const seen: ShellEvent<{ loggedIn: boolean }>[] = [];
    const unlisten = await listen<{ loggedIn: boolean }>('onLoggedIn', (e) => seen.push(e));

    shell.emit('onLoggedIn', { loggedIn: false });
    shell.emit('somethingElse', { loggedIn: true });
    shell.emit('onLoggedIn', { loggedIn: true });
    expect(seen.map((e) => [e.event, e.payload])).toEqual([
      ['onLoggedIn', { loggedIn: false }],
      ['onLoggedIn', { loggedIn: true }],
    ]);
    expect(seen[0].id).toBe(seen[1].id);

    await unlisten();
    shell.emit('onLoggedIn', { loggedIn: false });
    expect(seen).toHaveLength(2);
    expect(shell.listenerCount('onLoggedIn')).toBe(0);
  });

  it('unlisten removes only its own handler', async () => {
    const shell = installShellMock();
    const first: unknown[] = [];
    const second: unknown[] = [];
    const unlistenFirst = await listen('tick', (e) => first.push(e.payload));
    await listen('tick', (e) => second.push(e.payload));

    shell.emit('tick', 1);
    await unlistenFirst();
    shell.emit('tick', 2);
    expect(first).toEqual([1]);
    expect(second).toEqual([1, 2]);
  });

  it('once delivers a single event', async () => {
    const shell = installShellMock();
    const seen: unknown[] = [];
    await once('update-progress', (e) => seen.push(e.payload));
    shell.emit('update-progress', 10);
    shell.emit('update-progress', 20);
    expect(seen).toEqual([10]);
    expect(shell.listenerCount('update-progress')).toBe(0);
  });

  it('gives each event its sender, native code unless the stand-in is told otherwise', async () => {
    const shell = installShellMock();
    const seen: ShellEvent[] = [];
    await listen('tick', (e) => seen.push(e));
    const site = { kind: 'page', window: 'main', url: 'https://didu.zarevo.com/' } as const;
    shell.emit('tick', 1);
    shell.emit('tick', 2, { source: site });
    shell.emit('tick', 3, { target: 'main', source: site });
    expect(seen.map((e) => [e.payload, e.source])).toEqual([
      [1, { kind: 'native' }],
      [2, site],
      [3, site],
    ]);
  });

  it('passes the listen target on, so events for other targets stay out', async () => {
    const shell = installShellMock();
    const seen: unknown[] = [];
    await listen('theme', (e) => seen.push(e.payload), { target: 'setting' });
    shell.emit('theme', 'dark', 'info');
    shell.emit('theme', 'light', 'setting');
    expect(seen).toEqual(['light']);
  });

  it('emits to all and to one target', async () => {
    const shell = installShellMock();
    await emit('language-changed', { lang: 'en' });
    await emitTo('realtime-translator', 'text-size', 3);
    expect(shell.emitted).toEqual([
      { event: 'language-changed', payload: { lang: 'en' } },
      { event: 'text-size', payload: 3, target: 'realtime-translator' },
    ]);
  });
});

describe('window metadata', () => {
  it('tells the label of the current window', () => {
    installShellMock({ windowLabel: 'setting' });
    expect(currentWindowLabel()).toBe('setting');
  });
});

describe('outside the application', () => {
  it.each([
    ['invoke', () => invoke('is_logged_in')],
    ['listen', () => listen('onLoggedIn', () => {})],
    ['once', () => once('onLoggedIn', () => {})],
    ['emit', () => emit('ping')],
    ['emitTo', () => emitTo('main', 'ping')],
  ])('%s rejects with a clear error', async (_, run) => {
    expect(window.__SHELL__).toBeUndefined();
    const failure = run();
    await expect(failure).rejects.toBeInstanceOf(ShellError);
    await expect(failure).rejects.toThrow(OUTSIDE_APP);
  });

  it('currentWindowLabel throws the same error', () => {
    expect(() => currentWindowLabel()).toThrow(new ShellError(OUTSIDE_APP));
  });
});
