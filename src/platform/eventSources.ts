/**
 * Whom a page takes an event from. Any page may emit any event name, so every listener names
 * the senders it acts on, as a predicate over the source the shell gives each event.
 */
import { listen, type ShellEvent, type ShellEventSource, type UnlistenFn } from '../shell';

export type EventSourceFilter = (source: ShellEventSource) => boolean;

export const fromNative: EventSourceFilter = (source) => source.kind === 'native';

/** A page event sent from the window `label`. */
export function fromWindow(label: string): EventSourceFilter {
  return (source) => source.kind === 'page' && source.window === label;
}

function originOf(url: string): string | null {
  try {
    return new URL(url).origin;
  } catch {
    return null;
  }
}

/**
 * The hosted site in the main window. The pages are built without the site's address (a test
 * build moves it), but main's grants let no remote page other than the site and its subdomains
 * use the event bus, so a remote page there is the site; the application's own pages are not.
 */
export const fromSiteInMain: EventSourceFilter = (source) => {
  if (source.kind !== 'page' || source.window !== 'main') {
    return false;
  }
  const origin = originOf(source.url);
  return origin !== null && origin !== 'null' && origin !== window.location.origin;
};

export function anyOf(...filters: EventSourceFilter[]): EventSourceFilter {
  return (source) => filters.some((accepts) => accepts(source));
}

/** Whether `event` came from a sender `from` accepts; an event without a source is nobody's. */
export function sentBy(event: ShellEvent<unknown>, from: EventSourceFilter): boolean {
  const source = event.source as ShellEventSource | undefined;
  return source !== undefined && source !== null && from(source);
}

/** Listens to `event`, handing `handler` only the events from senders `from` accepts. */
export function listenFrom<T>(
  event: string,
  from: EventSourceFilter,
  handler: (event: ShellEvent<T>) => void,
): Promise<UnlistenFn> {
  return listen<T>(event, (e) => {
    if (sentBy(e, from)) {
      handler(e);
    }
  });
}

/**
 * The first `event` from a sender `from` accepts, then no more. Events from others do not use
 * it up. Unlistening again afterwards does nothing.
 */
export async function onceFrom<T>(
  event: string,
  from: EventSourceFilter,
  handler: (event: ShellEvent<T>) => void,
): Promise<UnlistenFn> {
  let done = false;
  let release: Promise<void> | undefined;
  const listening: { unlisten?: UnlistenFn } = {};
  const unlisten: UnlistenFn = () => {
    done = true;
    if (listening.unlisten) {
      release ??= listening.unlisten();
    }
    return release ?? Promise.resolve();
  };
  listening.unlisten = await listenFrom<T>(event, from, (e) => {
    if (!done) {
      void unlisten().catch(() => {});
      handler(e);
    }
  });
  if (done) {
    // Delivered before the listen call was answered: released now that it can be.
    void unlisten().catch(() => {});
  }
  return unlisten;
}
