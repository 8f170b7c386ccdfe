/**
 * The updater's page side: the check, downloading and installing one update with progress
 * events, and starting the application again afterwards.
 */
import { invokePlugin, listen } from '../shell';

/** What the updater's check answers when a newer version is offered. */
export interface UpdateHandle {
  rid: number;
  currentVersion: string;
  version: string;
  date: string | null;
  body: string | null;
  rawJson: Record<string, unknown>;
}

export type DownloadEvent =
  | { event: 'Started'; data: { contentLength: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' };

interface DownloadEventPayload {
  rid: number;
  event: DownloadEvent['event'];
  data?: unknown;
}

export const DOWNLOAD_EVENT = 'updater://download';

/** Asks the update server whether an update exists; fails when the server cannot be reached. */
export function checkForUpdate<T = UpdateHandle>(): Promise<T | null> {
  return invokePlugin<T | null>('updater', 'check', {});
}

/**
 * Downloads and installs the update of `handle`, handing this update's download events to
 * `onEvent`. `timeout` (ms) bounds waiting for the server, never a download that moves.
 * Resolves once the update is installed; nothing is changed when it fails.
 */
export async function downloadAndInstall(
  handle: Pick<UpdateHandle, 'rid'>,
  onEvent?: (event: DownloadEvent) => void,
  options: { timeout?: number } = {},
): Promise<void> {
  const unlisten = await listen<DownloadEventPayload>(DOWNLOAD_EVENT, ({ payload }) => {
    // Another page's or an earlier check's download is none of this call's business.
    if (payload.rid !== handle.rid || !onEvent) {
      return;
    }
    onEvent({ event: payload.event, data: payload.data } as DownloadEvent);
  });
  try {
    const args: Record<string, unknown> = { rid: handle.rid };
    if (options.timeout !== undefined) {
      args.timeout = options.timeout;
    }
    await invokePlugin('updater', 'download_and_install', args);
  } finally {
    await unlisten();
  }
}

/** Starts the application again and ends this copy. */
export async function relaunch(): Promise<void> {
  await invokePlugin('process', 'restart', {});
}
