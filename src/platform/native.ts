/**
 * The plugin calls the page platform makes, each under one name. Argument and answer shapes
 * follow the shell's plugins; every failure is a ShellError from the page API.
 */
import { currentWindowLabel, invoke, invokePlugin, type ShellOsFacts } from '../shell';

export type WindowTheme = 'light' | 'dark';

/**
 * The system facts the shell hands every page with its page API, before the page's scripts
 * run; undefined outside the application or from a shell that does not hand them over.
 */
export function handedOverOs(): ShellOsFacts | undefined {
  return typeof window === 'undefined' ? undefined : window.__SHELL__?.plugins?.os;
}

/** The operating-system family: "windows" on Windows, "linux" on Linux. */
export async function osFamily(): Promise<string | null> {
  const given = handedOverOs();
  if (given !== undefined) {
    return given.family;
  }
  return (await invokePlugin<string | null>('os', 'family')) ?? null;
}

/** The system's language tag (such as "ko-KR"), or null when it has none. */
export async function osLocale(): Promise<string | null> {
  const given = handedOverOs();
  if (given !== undefined) {
    return given.locale;
  }
  return (await invokePlugin<string | null>('os', 'locale')) ?? null;
}

/** The current window's theme, or null when the window follows nothing in particular. */
export async function windowTheme(): Promise<WindowTheme | null> {
  return (
    (await invokePlugin<WindowTheme | null>('window', 'theme', { label: currentWindowLabel() })) ??
    null
  );
}

/** Sets the current window's theme; null lets it follow the system again. */
export async function setWindowTheme(theme: WindowTheme | null): Promise<void> {
  await invokePlugin('window', 'set_theme', { label: currentWindowLabel(), value: theme });
}

/** Asks the update server whether an update exists; fails when the server cannot be reached. */
export function checkForUpdate<T = unknown>(): Promise<T | null> {
  return invokePlugin<T | null>('updater', 'check', {});
}

/** Base address of the update server, without a trailing slash. */
export async function updateServer(): Promise<string> {
  return (await invoke<string>('get_update_server')).replace(/\/+$/, '');
}

export async function updateTheme(theme: string | null | undefined): Promise<void> {
  await invoke('update_theme', { theme: theme ?? null });
}
