import { act, fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ShellMock } from '../../shell/testing';
import {
  answerInTurn,
  answerLater,
  commandNames,
  fromPage,
  invokesOf,
  pageShell,
  renderInEnglish,
  serveHttp,
  settle,
} from '../../test/pages';
import { Welcome } from './Welcome';

const CHECK = 'plugin:updater|check';
const DOWNLOAD = 'plugin:updater|download_and_install';
const UPDATE = { rid: 7, currentVersion: '1.10.0', version: '2.0.0', date: null, body: 'Fixes' };
const UPDATE_SERVER = 'http://127.0.0.1:47811';

let shell: ShellMock;
let typeRequests: string[];
let updateType: string;

beforeEach(() => {
  vi.useFakeTimers();
  ({ shell } = pageShell({ windowLabel: 'welcome', locale: 'en-US' }));
  for (const cmd of ['main_create', 'show_main', 'update_history_open', 'listen_update_event']) {
    shell.handle(cmd, () => null);
  }
  shell.handle('get_update_server', () => UPDATE_SERVER);
  shell.handle('check_valid_installed', () => true);
  shell.handle('plugin:process|restart', () => null);
  updateType = 'manual';
  typeRequests = serveHttp(shell, () => ({ update_type: updateType }));
});

afterEach(() => {
  vi.useRealTimers();
});

/** Runs the page's clock on, with every answer it triggers. */
async function wait(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
  await settle();
}

async function signIn(isLogin: boolean) {
  act(() => shell.emit('onLoggedIn', { isLogin }));
  await settle();
}

const footer = () => document.querySelector('[data-footer]')?.getAttribute('data-footer');
const button = (name: string | RegExp) => screen.getByRole('button', { name });

/** A page that found `update` and knows its type. */
async function offered(type: string) {
  updateType = type;
  shell.handle(CHECK, () => UPDATE);
  await renderInEnglish(<Welcome />);
  await wait(3000);
  await signIn(true);
}

describe('Welcome gate', () => {
  it('waits 3000 ms for its first probe and builds main only once it answered', async () => {
    const probe = answerLater(shell, CHECK);
    await renderInEnglish(<Welcome />);
    await wait(2999);
    expect(commandNames(shell)).not.toContain(CHECK);
    await wait(1);
    expect(invokesOf(shell, CHECK)).toHaveLength(1);
    expect(commandNames(shell)).not.toContain('main_create');
    expect(footer()).toBe('waiting');
    expect(button('')).toBeDisabled();

    probe[0].resolve(null);
    await settle();
    expect(invokesOf(shell, 'main_create')).toEqual([
      { cmd: 'main_create', args: { ua: navigator.userAgent } },
    ]);
    expect(shell.listenerCount('onLoggedIn')).toBe(1);
    expect(shell.listenerCount('onUpdating')).toBe(1);
  });

  it('lets a signed-in user in without a press, and stops probing', async () => {
    shell.handle(CHECK, () => null);
    await renderInEnglish(<Welcome />);
    await wait(3000);
    expect(commandNames(shell)).not.toContain('show_main');
    await signIn(true);
    expect(invokesOf(shell, 'show_main')).toHaveLength(1);
    expect(footer()).toBe('login');
    const checks = invokesOf(shell, CHECK).length;
    await wait(9000);
    expect(invokesOf(shell, CHECK)).toHaveLength(checks);
    expect(invokesOf(shell, 'show_main')).toHaveLength(1);
  });

  it('takes the sign-in state from native code only; a forged one does not use up the wait', async () => {
    shell.handle(CHECK, () => null);
    await renderInEnglish(<Welcome />);
    await wait(3000);
    act(() => shell.emit('onLoggedIn', { isLogin: true }, fromPage('main')));
    await settle();
    expect(commandNames(shell)).not.toContain('show_main');
    expect(footer()).toBe('waiting');
    expect(shell.listenerCount('onLoggedIn')).toBe(1);

    await signIn(true);
    expect(invokesOf(shell, 'show_main')).toHaveLength(1);
    expect(shell.listenerCount('onLoggedIn')).toBe(0);
  });

  it('offers Log In to a signed-out user, which shows main', async () => {
    shell.handle(CHECK, () => null);
    await renderInEnglish(<Welcome />);
    await wait(3000);
    await signIn(false);
    expect(commandNames(shell)).not.toContain('show_main');
    fireEvent.click(button('Log In'));
    await settle();
    expect(invokesOf(shell, 'show_main')).toHaveLength(1);
  });

  it('keeps probing while the server is unreachable, with no main window', async () => {
    shell.fail(CHECK, 'the update check failed: connection refused');
    await renderInEnglish(<Welcome />);
    await wait(9000);
    expect(invokesOf(shell, CHECK)).toHaveLength(3);
    expect(commandNames(shell)).not.toContain('main_create');
    expect(footer()).toBe('waiting');
  });

  it.each([
    {
      name: 'no sign-in state had arrived: Log In',
      before: async () => {},
      shown: 'login',
      showMain: 0,
    },
    {
      name: 'a signed-in user whose first resolution failed: main',
      before: async () => {
        // The resolution's own check fails, so the gate stays open and probing goes on.
        shell.fail(CHECK, 'offline');
        await signIn(true);
        shell.handle(CHECK, () => null);
      },
      shown: 'login',
      showMain: 1,
    },
  ])(
    'after a probe failure, builds main again and resolves with the last state ($name)',
    async ({ before, shown, showMain }) => {
      answerInTurn(shell, CHECK, [null]);
      await renderInEnglish(<Welcome />);
      await wait(3000);
      await before();
      expect(shell.listenerCount('onUpdating')).toBe(1);

      shell.fail(CHECK, 'offline');
      await wait(3000);
      expect(shell.listenerCount('onLoggedIn')).toBe(0);
      expect(shell.listenerCount('onUpdating')).toBe(0);

      shell.handle(CHECK, () => null);
      await wait(3000);
      expect(invokesOf(shell, 'main_create')).toHaveLength(2);
      expect(invokesOf(shell, 'show_main')).toHaveLength(showMain);
      expect(footer()).toBe(shown);
      // No new subscriptions: the events no longer reach the page.
      expect(shell.listenerCount('onLoggedIn')).toBe(0);
      expect(shell.listenerCount('onUpdating')).toBe(0);
    },
  );

  it('releases each subscription once, however often the probe fails again', async () => {
    const released: string[] = [];
    const api = window.__SHELL__!.event;
    for (const kind of ['listen', 'once'] as const) {
      const subscribe: typeof api.listen = api[kind];
      const counted: typeof api.listen = async (event, handler, options) => {
        const unlisten = await subscribe(event, handler, options);
        return () => {
          released.push(event);
          return unlisten();
        };
      };
      vi.spyOn(api, kind).mockImplementation(counted);
    }
    shell.handle(CHECK, () => null);
    const view = await renderInEnglish(<Welcome />);
    for (const answer of ['offline', null, 'offline', null]) {
      if (answer === null) shell.handle(CHECK, () => null);
      else shell.fail(CHECK, answer);
      await wait(3000);
    }
    view.unmount();
    expect(released.sort()).toEqual(['onLoggedIn', 'onUpdating']);
  });

  it('asks the update type for the running version, never the offered one', async () => {
    await offered('manual');
    expect(typeRequests).toEqual([`${UPDATE_SERVER}/update/type?version=1.10.0`]);
  });

  it.each([
    { type: 'manual', left: 'Later', command: 'show_main' },
    { type: 'forced', left: 'Exit', command: 'terminate' },
  ])('offers a $type update with $left and Update', async ({ type, left, command }) => {
    await offered(type);
    expect(screen.getByRole('heading', { name: 'Please update the app' })).toBeInTheDocument();
    expect(footer()).toBe(type);
    const buttons = screen.getAllByRole('button').filter((b) => b.closest('[data-footer]'));
    expect(buttons.map((b) => b.textContent)).toEqual([left, 'Update']);
    // Never in by itself while an update is pending.
    expect(commandNames(shell)).not.toContain('show_main');
    fireEvent.click(button(left));
    await settle();
    expect(invokesOf(shell, command)).toHaveLength(1);
    if (type === 'forced') {
      expect(commandNames(shell)).not.toContain('show_main');
    }
  });

  it('shows the waiting button for an update type it does not know', async () => {
    await offered('optional');
    expect(footer()).toBe('waiting');
  });

  it('opens the update history from the offer', async () => {
    await offered('manual');
    fireEvent.click(button('View update history'));
    await settle();
    expect(invokesOf(shell, 'update_history_open')).toHaveLength(1);
  });

  it.each([
    ['false', false],
    ['the text "true"', 'true'],
    ['null', null],
    ['a failure', new Error('no')],
  ])('does nothing on Update when the installation check answers %s', async (_, answer) => {
    await offered('manual');
    answerInTurn(shell, 'check_valid_installed', [answer]);
    fireEvent.click(button('Update'));
    await settle();
    expect(invokesOf(shell, 'check_valid_installed')).toHaveLength(1);
    expect(commandNames(shell)).not.toContain('listen_update_event');
    expect(commandNames(shell)).not.toContain(DOWNLOAD);
    expect(footer()).toBe('manual');
  });

  it.each([
    { length: 100, chunks: [40], shown: '40%' },
    { length: 200, chunks: [41], shown: '21%' },
    { length: 200, chunks: [100, 60], shown: '80%' },
  ])('shows $shown after $chunks of $length bytes', async ({ length, chunks, shown }) => {
    await offered('manual');
    const downloads = answerLater(shell, DOWNLOAD);
    fireEvent.click(button('Update'));
    await settle();
    expect(invokesOf(shell, DOWNLOAD)[0].args).toEqual({ rid: 7, timeout: 20000 });
    expect(commandNames(shell)).toContain('listen_update_event');
    expect(screen.getByText('0%')).toBeInTheDocument();

    act(() => {
      shell.emit('updater://download', {
        rid: 7,
        event: 'Started',
        data: { contentLength: length },
      });
      for (const chunkLength of chunks) {
        shell.emit('updater://download', { rid: 7, event: 'Progress', data: { chunkLength } });
        // Another update's download is not this one's.
        shell.emit('updater://download', { rid: 8, event: 'Progress', data: { chunkLength: 5 } });
      }
    });
    expect(screen.getByText(shown)).toBeInTheDocument();

    act(() => shell.emit('updater://download', { rid: 7, event: 'Finished' }));
    expect(screen.getByText('100%')).toBeInTheDocument();
    expect(commandNames(shell)).not.toContain('plugin:process|restart');
    downloads[0].resolve(null);
    await settle();
    expect(invokesOf(shell, 'plugin:process|restart')).toHaveLength(1);
    expect(shell.listenerCount('updater://download')).toBe(0);
  });

  it('shows the failure view when the download fails; Retry starts again', async () => {
    await offered('manual');
    shell.fail(DOWNLOAD, 'not available');
    fireEvent.click(button('Update'));
    await settle();
    expect(screen.getByRole('heading', { name: 'Check your network connection' })).toBeVisible();
    expect(commandNames(shell)).not.toContain('plugin:process|restart');
    expect(shell.listenerCount('updater://download')).toBe(0);

    const downloads = answerLater(shell, DOWNLOAD);
    fireEvent.click(button('Retry'));
    await settle();
    expect(invokesOf(shell, 'check_valid_installed')).toHaveLength(2);
    expect(downloads).toHaveLength(1);
    expect(screen.getByText('0%')).toBeInTheDocument();
  });

  it('goes back to the offer on Cancel Update, with Update enabled again', async () => {
    await offered('forced');
    shell.fail(DOWNLOAD, 'the download stalled');
    fireEvent.click(button('Update'));
    await settle();
    act(() => shell.emit('onUpdating'));
    fireEvent.click(button('Cancel Update'));
    await settle();
    expect(footer()).toBe('forced');
    expect(button('Update')).toBeEnabled();
  });

  it('disables Update while another window installs', async () => {
    await offered('manual');
    act(() => shell.emit('onUpdating', null, fromPage('main')));
    expect(button('Update')).toBeEnabled();
    act(() => shell.emit('onUpdating'));
    expect(button('Update')).toBeDisabled();
  });
});
