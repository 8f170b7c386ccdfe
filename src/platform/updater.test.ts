import { afterEach, describe, expect, it } from 'vitest';
import { installShellMock, type ShellMock } from '../shell/testing';
import { DOWNLOAD_EVENT, downloadAndInstall, relaunch, type DownloadEvent } from './updater';

describe('downloadAndInstall', () => {
  let shell: ShellMock;
  afterEach(() => shell.uninstall());

  it('hands over the updater events of its own update only, then stops listening', async () => {
    shell = installShellMock();
    shell.handle('plugin:updater|download_and_install', () => {
      shell.emit(DOWNLOAD_EVENT, { rid: 7, event: 'Started', data: { contentLength: 10 } });
      shell.emit(DOWNLOAD_EVENT, { rid: 8, event: 'Started', data: { contentLength: 99 } });
      shell.emit(
        DOWNLOAD_EVENT,
        { rid: 7, event: 'Progress', data: { chunkLength: 5 } },
        { source: { kind: 'page', window: 'main', url: 'https://didu.zarevo.com/' } },
      );
      shell.emit(DOWNLOAD_EVENT, { rid: 7, event: 'Progress', data: { chunkLength: 10 } });
      shell.emit(DOWNLOAD_EVENT, { rid: 7, event: 'Finished' });
      return null;
    });
    const seen: DownloadEvent[] = [];
    await downloadAndInstall({ rid: 7 }, (e) => seen.push(e), { timeout: 20000 });
    expect(seen).toEqual([
      { event: 'Started', data: { contentLength: 10 } },
      { event: 'Progress', data: { chunkLength: 10 } },
      { event: 'Finished', data: undefined },
    ]);
    expect(
      shell.invokes.find((c) => c.cmd === 'plugin:updater|download_and_install')?.args,
    ).toEqual({
      rid: 7,
      timeout: 20000,
    });
    expect(shell.listenerCount(DOWNLOAD_EVENT)).toBe(0);
  });

  it('fails with the native reason and stops listening', async () => {
    shell = installShellMock();
    shell.fail('plugin:updater|download_and_install', 'the package was signed with another key');
    await expect(downloadAndInstall({ rid: 1 }, () => {})).rejects.toThrow(
      'the package was signed with another key',
    );
    expect(
      shell.invokes.find((c) => c.cmd === 'plugin:updater|download_and_install')?.args,
    ).toEqual({
      rid: 1,
    });
    expect(shell.listenerCount(DOWNLOAD_EVENT)).toBe(0);
  });

  it('relaunch asks the process plugin to restart', async () => {
    shell = installShellMock();
    shell.handle('plugin:process|restart', () => null);
    await relaunch();
    expect(shell.invokes.map((c) => c.cmd)).toEqual(['plugin:process|restart']);
  });
});
