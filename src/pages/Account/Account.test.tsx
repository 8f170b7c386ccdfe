import { act, fireEvent, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import {
  argsOf,
  commandCalls,
  fromPage,
  ko,
  nextTask,
  ownPageUrl,
  pageShell,
  renderPage,
} from '../../test/pages';
import { Account, type AccountData } from './Account';

const C = ko.common;
const DATA: AccountData = {
  web: 'https://didu.zarevo.com',
  name: '<b>Kim</b>',
  email: 'kim@example.com',
  theme: 'light',
  isNew: true,
};

async function mount(data: AccountData | null = DATA, family = 'linux') {
  const page = pageShell({ windowLabel: 'account', osFamily: family });
  renderPage(<Account />);
  await act(nextTask);
  if (data) act(() => page.shell.emit('onAccountData', data));
  page.shell.invokes.length = 0;
  return page;
}

const entry = (name: string) => screen.getByRole('button', { name });
const themeButton = (tip: string) => screen.getByRole('button', { name: tip });
const activeTheme = () =>
  screen
    .getAllByRole('button', { pressed: true })
    .map((b) => [b.getAttribute('aria-label'), b.querySelector('svg')?.dataset.iconStyle]);

describe('Account', () => {
  it('shows the name and address as text, and the new mark while isNew holds', async () => {
    const { shell } = await mount();
    expect(screen.getByText('<b>Kim</b>')).toBeInTheDocument();
    expect(document.querySelector('b')).toBeNull();
    expect(screen.getByText('kim@example.com')).toBeInTheDocument();
    expect(screen.getByTestId('notice-new')).toBeInTheDocument();
    act(() => shell.emit('onAccountData', { ...DATA, name: 'Lee', isNew: false }));
    expect(screen.getByText('Lee')).toBeInTheDocument();
    expect(screen.queryByTestId('notice-new')).toBeNull();
  });

  it.each([
    ['another window', fromPage('welcome', ownPageUrl())],
    ['the site in main', fromPage('main')],
  ])('takes no account data from %s', async (_, from) => {
    const { shell } = await mount();
    act(() =>
      shell.emit('onAccountData', { ...DATA, name: 'Forged', web: 'https://x.example' }, from),
    );
    expect(screen.queryByText('Forged')).toBeNull();
    expect(screen.getByText('<b>Kim</b>')).toBeInTheDocument();
    fireEvent.click(entry(C.MANAGE_TRANSLATE));
    await act(nextTask);
    expect(argsOf(shell, 'browser_open')).toEqual([{ url: `${DATA.web}/management/translation` }]);
  });

  it.each<[string, unknown[]]>([
    [
      ko.desktop.DESKTOP_ACCOUNT_MANAGEMENT,
      [['browser_open', { url: `${DATA.web}/management/account` }]],
    ],
    [C.MANAGE_TRANSLATE, [['browser_open', { url: `${DATA.web}/management/translation` }]]],
    [C.FOOTER_NOTICE, [['browser_open', { url: `${DATA.web}/notice` }]]],
    [C.SERVICE_CENTER, []],
    [C.LOGOUT, []],
  ])('%s runs its call, then hides the window', async (name, opened) => {
    const { shell } = await mount();
    fireEvent.click(entry(name));
    await act(nextTask);
    expect(commandCalls(shell)).toEqual([...opened, ['plugin:window|hide', {}]]);
  });

  it.each<[string, string]>([
    [C.SERVICE_CENTER, 'support'],
    [C.LOGOUT, 'logout'],
  ])('%s tells every window %s', async (name, type) => {
    const { shell } = await mount();
    fireEvent.click(entry(name));
    await act(nextTask);
    expect(shell.emitted).toEqual([{ event: 'onAccountMenuSelect', payload: { type } }]);
  });

  it('keeps the window when the menu choice cannot be sent', async () => {
    const { shell } = await mount();
    vi.spyOn(window.__SHELL__!.event, 'emit').mockRejectedValue('event bus gone');
    fireEvent.click(entry(C.LOGOUT));
    await act(nextTask);
    expect(argsOf(shell, 'plugin:window|hide')).toEqual([]);
  });

  it('marks the theme of the account data, the filled icon on the active button only', async () => {
    await mount({ ...DATA, theme: 'system' });
    expect(activeTheme()).toEqual([[C.THEME_SYSTEM, 'filled']]);
    const others = [themeButton(C.THEME_LIGHT), themeButton(C.THEME_DARK)];
    expect(others.map((b) => b.querySelector('svg')?.dataset.iconStyle)).toEqual([
      'outline',
      'outline',
    ]);
  });

  it('asks the site for a theme and changes only when the site answers', async () => {
    const { shell, store } = await mount();
    fireEvent.click(themeButton(C.THEME_DARK));
    await act(nextTask);
    expect(shell.emitted).toEqual([{ event: 'onThemeSelect', payload: { theme: 'dark' } }]);
    expect(activeTheme()).toEqual([[C.THEME_LIGHT, 'filled']]);
    expect(argsOf(shell, 'update_theme')).toEqual([]);

    act(() => shell.emit('onThemeChanged', { theme: 'dark' }));
    await act(nextTask);
    expect(activeTheme()).toEqual([[C.THEME_DARK, 'filled']]);
    expect(argsOf(shell, 'update_theme')).toEqual([{ theme: 'dark' }]);
    expect(store.saved.get('theme')).toBe('dark');
    // Linux windows take the theme from update_theme alone.
    expect(argsOf(shell, 'plugin:window|set_theme')).toEqual([]);
  });

  it('takes the theme from the site in main as from native code', async () => {
    const { shell, store } = await mount();
    act(() => shell.emit('onThemeChanged', { theme: 'system' }, fromPage('main')));
    await act(nextTask);
    expect(activeTheme()).toEqual([[C.THEME_SYSTEM, 'filled']]);
    expect(argsOf(shell, 'update_theme')).toEqual([{ theme: 'system' }]);
    expect(store.saved.get('theme')).toBe('system');
  });

  it.each([
    ['another window', fromPage('welcome')],
    ['a website-translation view', fromPage('original', 'https://news.example/')],
    ["the application's own page in main", fromPage('main', ownPageUrl('/blank.html'))],
    ['a page in main without an address', fromPage('main', 'about:blank')],
  ])('takes no theme from %s', async (_, from) => {
    const { shell, store } = await mount();
    act(() => shell.emit('onThemeChanged', { theme: 'dark' }, from));
    await act(nextTask);
    expect(activeTheme()).toEqual([[C.THEME_LIGHT, 'filled']]);
    expect(commandCalls(shell)).toEqual([]);
    expect(store.saved.size).toBe(0);
  });

  it.each<[string, unknown]>([
    ['no theme', {}],
    ['an empty theme', { theme: '' }],
    ['no payload', null],
    ['a theme of its own', { theme: 'sepia' }],
    ['a theme in capitals', { theme: 'Dark' }],
    ['a theme that is no text', { theme: ['dark'] }],
  ])('ignores onThemeChanged with %s', async (_, payload) => {
    const { shell, store } = await mount();
    act(() => shell.emit('onThemeChanged', payload));
    await act(nextTask);
    expect(activeTheme()).toEqual([[C.THEME_LIGHT, 'filled']]);
    expect(commandCalls(shell)).toEqual([]);
    expect(store.saved.size).toBe(0);
  });

  it.each<[string, unknown]>([
    ['dark', 'dark'],
    ['system', null],
  ])('off Windows and Linux also sets its own window to %s', async (theme, value) => {
    const { shell } = await mount(DATA, 'macos');
    act(() => shell.emit('onThemeChanged', { theme }));
    await act(nextTask);
    expect(argsOf(shell, 'plugin:window|set_theme')).toEqual([{ label: 'account', value }]);
  });
});
