import type { EventHandler, InvokeArgs, ListenOptions, ShellGlobal, UnlistenFn } from './types';

export type {
  EventHandler,
  InvokeArgs,
  ListenOptions,
  ShellEvent,
  ShellEventSource,
  ShellOsFacts,
  UnlistenFn,
} from './types';

export const OUTSIDE_APP = 'not running inside the application';

/** Every failure of the page API, with the native side's error text as its message. */
export class ShellError extends Error {
  override name = 'ShellError';
}

function shell(): ShellGlobal {
  const api = typeof window === 'undefined' ? undefined : window.__SHELL__;
  if (!api) {
    throw new ShellError(OUTSIDE_APP);
  }
  return api;
}

// The native side rejects with plain text; pages get one error type whatever arrives.
function toShellError(reason: unknown): ShellError {
  if (reason instanceof ShellError) {
    return reason;
  }
  if (typeof reason === 'string') {
    return new ShellError(reason);
  }
  if (reason instanceof Error) {
    return new ShellError(reason.message, { cause: reason });
  }
  return new ShellError(describeReason(reason), { cause: reason });
}

function describeReason(reason: unknown): string {
  try {
    return JSON.stringify(reason) ?? String(reason);
  } catch {
    // Cyclic values and BigInts have no JSON form.
    return String(reason);
  }
}

async function settle<T>(run: () => Promise<T>): Promise<T> {
  try {
    return await run();
  } catch (reason) {
    throw toShellError(reason);
  }
}

function call<T>(run: (api: ShellGlobal) => Promise<T>): Promise<T> {
  return settle(() => run(shell()));
}

function wrapUnlisten(unlisten: UnlistenFn): UnlistenFn {
  return () => settle(unlisten);
}

/** Runs an application command ("is_logged_in") or a plugin command ("plugin:store|get"). */
export function invoke<T = unknown>(cmd: string, args?: InvokeArgs): Promise<T> {
  return call((api) => api.invoke(cmd, args) as Promise<T>);
}

export function pluginCommand(plugin: string, command: string): string {
  return `plugin:${plugin}|${command}`;
}

export function invokePlugin<T = unknown>(
  plugin: string,
  command: string,
  args?: InvokeArgs,
): Promise<T> {
  return invoke<T>(pluginCommand(plugin, command), args);
}

export function listen<T = unknown>(
  event: string,
  handler: EventHandler<T>,
  options?: ListenOptions,
): Promise<UnlistenFn> {
  return call(async (api) =>
    wrapUnlisten(await api.event.listen(event, handler as EventHandler, options)),
  );
}

export function once<T = unknown>(
  event: string,
  handler: EventHandler<T>,
  options?: ListenOptions,
): Promise<UnlistenFn> {
  return call(async (api) =>
    wrapUnlisten(await api.event.once(event, handler as EventHandler, options)),
  );
}

export function emit(event: string, payload?: unknown): Promise<void> {
  return call((api) => api.event.emit(event, payload));
}

export function emitTo(target: string, event: string, payload?: unknown): Promise<void> {
  return call((api) => api.event.emitTo(target, event, payload));
}

/** Label of the window this page runs in; throws a ShellError outside the application. */
export function currentWindowLabel(): string {
  return shell().metadata.currentWindow.label;
}
