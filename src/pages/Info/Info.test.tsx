import { act, fireEvent, screen } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import type { ShellMock } from '../../shell/testing';
import {
  answerInTurn,
  answerLater,
  commandNames,
  focusWindow,
  fromPage,
  invokesOf,
  pageShell,
  renderInEnglish,
  settle,
} from '../../test/pages';
import { Info } from './Info';

const CHECK = 'plugin:updater|check';
const DOWNLOAD = 'plugin:updater|download_and_install';
const UPDATE = { rid: 3, currentVersion: '1.10.0', version: '2.0.0' };
const ERROR_HEADING = 'Check your network connection';

let shell: ShellMock;

function setUp(family = 'linux') {
  ({ shell } = pageShell({ windowLabel: 'info', osFamily: family, locale: 'en-US' }));
  shell.handle('plugin:app|version', () => '1.10.0');
  for (const cmd of [
    'update_history_open',
    'license_open',
    'listen_update_event',
    'info_close',
    'plugin:window|set_closable',
    'plugin:process|restart',
  ]) {
    shell.handle(cmd, () => null);
  }
}

beforeEach(() => setUp());

const button = (name: string) => screen.getByRole('button', { name });
const heading = (name: string) => screen.queryByRole('heading', { name });

describe('Info', () => {
  it('starts in the error view and leaves it once the version is read, before the check answers', async () => {
    const version = answerLater(shell, 'plugin:app|version');
    answerLater(shell, CHECK);
    await renderInEnglish(<Info />);
    expect(heading(ERROR_HEADING)).toBeInTheDocument();
    version[0].resolve('1.10.0');
    await settle();
    expect(heading(ERROR_HEADING)).toBeNull();
    expect(heading('v. 1.10.0')).toBeInTheDocument();
  });

  it('says the version is current and closes on OK when there is no update', async () => {
    shell.handle(CHECK, () => null);
    await renderInEnglish(<Info />);
    expect(screen.getByText("You're using the latest version.")).toBeInTheDocument();
    fireEvent.click(button('OK'));
    await settle();
    expect(invokesOf(shell, 'info_close')).toHaveLength(1);
  });

  it('logs the click, then opens the update history', async () => {
    shell.handle(CHECK, () => null);
    await renderInEnglish(<Info />);
    fireEvent.click(button('Update history'));
    await settle();
    const tail = shell.invokes.filter((i) => i.cmd !== CHECK).slice(-2);
    expect(tail).toEqual([
      { cmd: 'send_log_click', args: { area: 'mau.versionview' } },
      { cmd: 'update_history_open', args: undefined },
    ]);
  });

  it.each([
    ['windows', 'win'],
    ['linux', 'win'],
    ['macos', 'mac'],
  ])('opens the licence notices of %s as "%s", without a click log', async (family, os) => {
    setUp(family);
    shell.handle(CHECK, () => null);
    await renderInEnglish(<Info />);
    fireEvent.click(button('Open-source licenses'));
    await settle();
    expect(invokesOf(shell, 'license_open')).toEqual([{ cmd: 'license_open', args: { os } }]);
    expect(commandNames(shell)).not.toContain('send_log_click');
  });

  it('reads version and update again when its window gains the focus', async () => {
    answerInTurn(shell, CHECK, [null, UPDATE]);
    await renderInEnglish(<Info />);
    expect(screen.queryByRole('button', { name: 'Update' })).toBeNull();
    await focusWindow();
    expect(invokesOf(shell, 'plugin:app|version')).toHaveLength(2);
    expect(screen.getByText('A new version is available. Please update.')).toBeInTheDocument();
    // Once seen, the update stays known even when the server later says nothing.
    shell.handle(CHECK, () => null);
    await focusWindow();
    expect(button('Update')).toBeEnabled();
  });

  it('updates: click log first, then the check, a window that cannot close, the download and the restart', async () => {
    shell.handle(CHECK, () => UPDATE);
    await renderInEnglish(<Info />);
    const downloads = answerLater(shell, DOWNLOAD);
    const before = shell.invokes.length;
    fireEvent.click(button('Update'));
    await settle();
    expect(shell.invokes.slice(before).map((i) => [i.cmd, i.args])).toEqual([
      ['send_log_click', { area: 'mau.versionupdate' }],
      [CHECK, {}],
      ['plugin:window|set_closable', { label: 'info', value: false }],
      ['listen_update_event', undefined],
      [DOWNLOAD, { rid: 3 }],
    ]);

    act(() => {
      shell.emit('updater://download', { rid: 3, event: 'Started', data: { contentLength: 200 } });
      shell.emit('updater://download', { rid: 3, event: 'Progress', data: { chunkLength: 41 } });
    });
    expect(screen.getByText('21%')).toBeInTheDocument();
    downloads[0].resolve(null);
    await settle();
    expect(invokesOf(shell, 'plugin:process|restart')).toHaveLength(1);
  });

  it('disables Update once native code announces an update, not when a page does', async () => {
    shell.handle(CHECK, () => UPDATE);
    await renderInEnglish(<Info />);
    act(() => shell.emit('onUpdating', null, fromPage('main')));
    expect(button('Update')).toBeEnabled();
    act(() => shell.emit('onUpdating'));
    expect(button('Update')).toBeDisabled();
  });

  it('offers Cancel Update and Retry when a check fails while an update is known', async () => {
    shell.handle(CHECK, () => UPDATE);
    await renderInEnglish(<Info />);
    shell.fail(CHECK, 'offline');
    fireEvent.click(button('Update'));
    await settle();
    expect(heading(ERROR_HEADING)).toBeInTheDocument();
    expect(commandNames(shell)).not.toContain('plugin:window|set_closable');

    fireEvent.click(button('Retry'));
    await settle();
    expect(invokesOf(shell, 'send_log_click')).toHaveLength(2);
    fireEvent.click(button('Cancel Update'));
    expect(heading('v. 1.10.0')).toBeInTheDocument();
    expect(button('Update')).toBeEnabled();
  });

  it('shows the error view without buttons when the check fails and no update is known', async () => {
    shell.fail(CHECK, 'offline');
    await renderInEnglish(<Info />);
    expect(heading(ERROR_HEADING)).toBeInTheDocument();
    expect(screen.queryAllByRole('button')).toEqual([]);
  });

  it('gives the window back its close button when the installation fails', async () => {
    shell.handle(CHECK, () => UPDATE);
    await renderInEnglish(<Info />);
    shell.fail(DOWNLOAD, 'not available');
    fireEvent.click(button('Update'));
    await settle();
    act(() => shell.emit('onUpdating'));
    await settle();
    expect(invokesOf(shell, 'plugin:window|set_closable').map((c) => c.args)).toEqual([
      { label: 'info', value: false },
      { label: 'info', value: true },
    ]);
    expect(heading(ERROR_HEADING)).toBeInTheDocument();
    expect(button('Retry')).toBeEnabled();
    expect(commandNames(shell)).not.toContain('plugin:process|restart');
  });
});
