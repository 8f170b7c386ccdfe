/** Shapes of the page API object the native shell injects before any page script runs. */

export type InvokeArgs = Record<string, unknown> | Uint8Array | ArrayBuffer;

/** Who sent an event: native code, or the page at `url` in the window `window`. */
export type ShellEventSource = { kind: 'native' } | { kind: 'page'; window: string; url: string };

export interface ShellEvent<T = unknown> {
  event: string;
  /** Id of the listener the event was delivered to. */
  id: number;
  payload: T;
  /** Set by the shell; a page cannot hand its own listeners an event from another sender. */
  source: ShellEventSource;
}

export type EventHandler<T = unknown> = (event: ShellEvent<T>) => void;

export type UnlistenFn = () => Promise<void>;

export interface ListenOptions {
  /** Label of the window or web view whose events to receive; every target when absent. */
  target?: string;
}

export interface ShellEventApi {
  listen(event: string, handler: EventHandler, options?: ListenOptions): Promise<UnlistenFn>;
  once(event: string, handler: EventHandler, options?: ListenOptions): Promise<UnlistenFn>;
  emit(event: string, payload?: unknown): Promise<void>;
  emitTo(target: string, event: string, payload?: unknown): Promise<void>;
}

export interface ShellMetadata {
  currentWindow: { label: string };
  currentWebview: { label: string };
}

/** What the shell knows of the system before any page script runs. */
export interface ShellOsFacts {
  family: string;
  /** The user's language tag, such as "ko-KR"; null when the system names none. */
  locale: string | null;
}

export interface ShellGlobal {
  /** Resolves with the command's JSON result; rejects with the error text. */
  invoke(cmd: string, args?: InvokeArgs): Promise<unknown>;
  event: ShellEventApi;
  metadata: ShellMetadata;
  /** The page APIs of the shell's plugins; a shell without the os facts leaves them to be asked. */
  plugins?: { os?: ShellOsFacts };
}

declare global {
  interface Window {
    __SHELL__?: ShellGlobal;
  }
}
