/** What the page tests share: the pages under their providers, a store, the calls made. */
import { render } from '@testing-library/react';
import type { ReactElement } from 'react';
import { I18nextProvider } from 'react-i18next';
import { createTexts } from '../platform/i18n';
import { RootProvider } from '../platform/RootProvider';
import type { StoreValue } from '../shell/store';
import { installShellMock, type ShellMock, type ShellMockOptions } from '../shell/testing';
import ko from '../langs/ko.json';

export { ko };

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
  const shell = installShellMock({ ...options, osFamily: options.osFamily ?? 'linux' });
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

export function renderPage(ui: ReactElement) {
  const texts = createTexts();
  return render(
    <RootProvider i18n={texts}>
      <I18nextProvider i18n={texts}>{ui}</I18nextProvider>
    </RootProvider>,
  );
}

/** The page's commands in order, leaving out store reads and the language and family look-ups. */
export function commands(shell: ShellMock) {
  const quiet = ['plugin:store|load', 'plugin:store|get', 'plugin:os|locale', 'plugin:os|family'];
  return shell.invokes.filter((i) => !quiet.includes(i.cmd)).map((i) => [i.cmd, i.args ?? {}]);
}

export const calls = (shell: ShellMock, cmd: string) =>
  shell.invokes.filter((i) => i.cmd === cmd).map((i) => i.args ?? {});

/** Lets the page's pending promises run. */
export const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
