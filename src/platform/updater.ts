/**
 * The updater as the pages see it: the check, the download with its progress events, and the
 * restart that finishes an installation.
 */
import { invoke, invokePlugin, type UnlistenFn } from '../shell';
import { fromNative, listenFrom } from './eventSources';
import { checkForUpdate as checkUpdater } from './native';

/** What the updater's check answers when the server offers a newer version. */
export interface Update {
  rid: number;
  /** The running version, not the offered one. */
  currentVersion: string;
  version: string;
  date?: string | null;
  body?: string | null;
  rawJson?: unknown;
}

export type DownloadEvent =
  | { event: 'Started'; data: { contentLength: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' };

export interface DownloadOptions {
  /** Milliseconds to wait for the server while it sends nothing; the updater's default otherwise. */
  timeout?: number;
}

export const DOWNLOAD_EVENT = 'updater://download';

/** Fails when the update server cannot be reached; null when it offers nothing newer. */
export async function checkForUpdate(): Promise<Update | null> {
  return (await checkUpdater<Update>()) ?? null;
}

/**
 * Downloads and installs `update`, reporting the download's events of this update only.
 * Resolves once the update is installed; rejects with the updater's text otherwise.
 */
export async function downloadAndInstall(
  update: Pick<Update, 'rid'>,
  onEvent: (event: DownloadEvent) => void,
  options: DownloadOptions = {},
): Promise<void> {
  const unlisten: UnlistenFn = await listenFrom<DownloadEvent & { rid: number }>(
    DOWNLOAD_EVENT,
    fromNative,
    ({ payload }) => {
      // Another page's or an earlier check's download is none of this call's business.
      if (payload.rid === update.rid) {
        onEvent({
          event: payload.event,
          data: 'data' in payload ? payload.data : undefined,
        } as DownloadEvent);
      }
    },
  );
  try {
    await invokePlugin('updater', 'download_and_install', {
      rid: update.rid,
      ...(options.timeout === undefined ? {} : { timeout: options.timeout }),
    });
  } finally {
    await unlisten().catch(() => {});
  }
}

/** Starts the application again and ends this copy. */
export async function relaunch(): Promise<void> {
  await invokePlugin('process', 'restart');
}

/** Asks the native side to take down the menus and tell the windows that an update runs. */
export function announceUpdate(): void {
  invoke('listen_update_event').catch(() => {});
}

/**
 * Announces the update, installs it while `setProgress` follows the download, then restarts.
 * Rejects with the updater's text when the installation or the restart fails.
 */
export async function installAndRestart(
  update: Pick<Update, 'rid'>,
  setProgress: (next: (progress: InstallProgress) => InstallProgress) => void,
  options: DownloadOptions = {},
): Promise<void> {
  announceUpdate();
  await downloadAndInstall(update, (event) => setProgress((p) => nextProgress(p, event)), options);
  await relaunch();
}

/** Bytes received and expected, and the figure shown above the bar. */
export interface InstallProgress {
  value: number;
  max: number;
  percent: number;
  /** Off when the download announced no length: the figure then waits for the end. */
  sized: boolean;
}

export const NO_PROGRESS: InstallProgress = { value: 0, max: 100, percent: 0, sized: true };

export function nextProgress(progress: InstallProgress, event: DownloadEvent): InstallProgress {
  switch (event.event) {
    case 'Started': {
      const length = event.data.contentLength;
      const sized = typeof length === 'number' && length > 0;
      return { value: 0, max: sized ? length : 100, percent: 0, sized };
    }
    case 'Progress': {
      if (!progress.sized) {
        return progress;
      }
      const value = Math.min(progress.value + event.data.chunkLength, progress.max);
      return { ...progress, value, percent: Math.ceil((value * 100) / progress.max) };
    }
    case 'Finished':
      return { ...progress, value: progress.max, percent: 100 };
  }
}
