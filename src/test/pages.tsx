/** What the page tests share: the pages under their providers, a store, the calls made. */
import { act, render } from '@testing-library/react';
import type { ReactElement } from 'react';
import { I18nextProvider } from 'react-i18next';
import { createTexts } from '../platform/i18n';
import { RootProvider } from '../platform/RootProvider';
import type { InvokeArgs } from '../shell';
import type { StoreValue } from '../shell/store';
import {
  installShellMock,
  type MockEmitOptions,
  type ShellMock,
  type ShellMockOptions,
} from '../shell/testing';
import ko from '../langs/ko.json';

export { ko };

/** A page of the hosted site, as the source of an event it sent. */
export const SITE_URL = 'https://didu.zarevo.com/translate';

/** Emit options of an event that the page at `url` in the window `label` sent. */
export function fromPage(label: string, url = SITE_URL): MockEmitOptions {
  return { source: { kind: 'page', window: label, url } };
}

/** A page of the application itself, whatever window it is in. */
export const ownPageUrl = (path = '/welcome') => `${window.location.origin}${path}`;

/** A settings store held by the shell stand-in: `data` is what is set, `saved` what was saved. */
export interface FakeStore {
  data: Map<string, StoreValue>;
  saved: Map<string, StoreValue>;
}

export interface PageShellOptions extends ShellMockOptions {
  stored?: Record<string, StoreValue>;
  /** The system's language tag, for the page's language. */
  locale?: string;
}

export function pageShell({ stored = {}, locale, ...options }: PageShellOptions = {}) {
  const shell = installShellMock({
    ...options,
    osFamily: options.osFamily ?? 'linux',
    osLocale: locale ?? null,
  });
  const store: FakeStore = { data: new Map(Object.entries(stored)), saved: new Map() };
  shell.handle('plugin:store|load', () => null);
  shell.handle('plugin:store|get', (args) => {
    const key = (args as { key: string }).key;
    return store.data.has(key) ? [true, store.data.get(key)] : [false, null];
  });
  shell.handle('plugin:store|set', (args) => {
    const { key, value } = args as { key: string; value: StoreValue };
    store.data.set(key, value);
  });
  shell.handle('plugin:store|save', () => {
    store.saved = new Map(store.data);
  });
  if (locale !== undefined) {
    shell.handle('plugin:os|locale', () => locale);
  }
  for (const cmd of [
    'send_log_click',
    'change_autostart',
    'open_system_settings',
    'security_accessibility_open',
    'security_screen_recording_open',
    'security_microphone_open',
    'website_translation_language_select',
    'screen_capture_area_selected',
    'screen_capture_complete',
    'screen_capture_retry',
    'capture_close',
    'background',
    'terminate',
    'setting_open',
    'autostart_alert_close',
    'browser_open',
    'update_theme',
    'plugin:window|hide',
    'plugin:window|set_theme',
    'plugin:shell|open',
  ]) {
    shell.handle(cmd, () => null);
  }
  return { shell, store };
}

function providers(ui: ReactElement) {
  const texts = createTexts();
  return {
    texts,
    tree: (
      <RootProvider i18n={texts}>
        <I18nextProvider i18n={texts}>{ui}</I18nextProvider>
      </RootProvider>
    ),
  };
}

/** The page as it first renders, in the default language until the system locale arrives. */
export function renderPage(ui: ReactElement) {
  return render(providers(ui).tree);
}

/** The page in English from its first render, once its answered commands have run. */
export async function renderInEnglish(ui: ReactElement) {
  const { texts, tree } = providers(ui);
  await texts.changeLanguage('en');
  const view = render(tree);
  await settle();
  return view;
}

/** Lets every answered command and the renders it causes run; safe under fake timers. */
export async function settle() {
  await act(async () => {
    for (let i = 0; i < 20; i++) {
      await Promise.resolve();
    }
  });
}

/** Waits for the next task, for use inside `act`: every pending promise has run by then. */
export const nextTask = () => new Promise((resolve) => setTimeout(resolve, 0));

/** Dispatches the window's focus event, then settles. */
export async function focusWindow() {
  act(() => {
    window.dispatchEvent(new Event('focus'));
  });
  await settle();
}

/** Answers a command with each value in turn, the last one from then on; an Error fails it. */
export function answerInTurn(shell: ShellMock, cmd: string, answers: unknown[]) {
  let next = 0;
  shell.handle(cmd, () => {
    const answer = answers[Math.min(next++, answers.length - 1)];
    if (answer instanceof Error) {
      throw answer;
    }
    return answer;
  });
}

/** A command whose answer the test gives later. */
export function answerLater(shell: ShellMock, cmd: string) {
  const calls: { resolve: (value: unknown) => void; reject: (reason: Error) => void }[] = [];
  shell.handle(
    cmd,
    () =>
      new Promise((resolve, reject) => {
        calls.push({ resolve, reject });
      }),
  );
  return calls;
}

/**
 * The HTTP plugin's three steps over `serve`, which gets the address and answers a JSON body
 * (or throws). Returns the addresses asked for.
 */
export function serveHttp(shell: ShellMock, serve: (url: string) => unknown): string[] {
  const asked: string[] = [];
  const bodies = new Map<number, unknown>();
  let nextRid = 1;
  shell.handle('plugin:http|fetch', (args?: InvokeArgs) => {
    const { url } = (args as { clientConfig: { url: string } }).clientConfig;
    asked.push(url);
    const rid = nextRid++;
    bodies.set(rid, serve(url));
    return rid;
  });
  shell.handle('plugin:http|fetch_send', (args?: InvokeArgs) => ({
    status: 200,
    rid: (args as { rid: number }).rid,
  }));
  shell.handle('plugin:http|fetch_read_body', (args?: InvokeArgs) => {
    const body = bodies.get((args as { rid: number }).rid);
    return Array.from(new TextEncoder().encode(JSON.stringify(body)));
  });
  return asked;
}

/** The name of every command run, in order. */
export function commandNames(shell: ShellMock): string[] {
  return shell.invokes.map((i) => i.cmd);
}

/** The page's commands with their arguments, leaving out store reads and the locale and family. */
export function commandCalls(shell: ShellMock) {
  const quiet = ['plugin:store|load', 'plugin:store|get', 'plugin:os|locale', 'plugin:os|family'];
  return shell.invokes.filter((i) => !quiet.includes(i.cmd)).map((i) => [i.cmd, i.args ?? {}]);
}

/** The application's own commands with their arguments, leaving out every plugin call. */
export function appCommands(shell: ShellMock) {
  return shell.invokes
    .filter((i) => !i.cmd.startsWith('plugin:'))
    .map((i) => [i.cmd, i.args ?? {}]);
}

/** The recorded runs of one command. */
export function invokesOf(shell: ShellMock, cmd: string) {
  return shell.invokes.filter((i) => i.cmd === cmd);
}

/** The arguments of each run of one command. */
export function argsOf(shell: ShellMock, cmd: string) {
  return invokesOf(shell, cmd).map((i) => i.args ?? {});
}
