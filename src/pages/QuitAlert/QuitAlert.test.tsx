import { act, fireEvent, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { StoreValue } from '../../shell/store';
import { AutoStartAlert } from '../AutoStartAlert/AutoStartAlert';
import { commandCalls, ko, nextTask, pageShell, renderPage } from '../../test/pages';
import { QuitAlert } from './QuitAlert';

const D = ko.desktop;
const STORE = 'zarevo-plus-store.bin';

const box = () => screen.queryByRole('checkbox', { name: D.DESKTOP_DONT_SHOW_AGAIN });
const button = (name: string) => screen.getByRole('button', { name });

async function mount(stored: Record<string, StoreValue> = {}) {
  const page = pageShell({ stored, windowLabel: 'exit' });
  renderPage(<QuitAlert />);
  await act(nextTask);
  page.shell.invokes.length = 0;
  return page;
}

async function press(name: string) {
  fireEvent.click(button(name));
  await act(nextTask);
}

describe('QuitAlert', () => {
  it.each<[string, boolean, string, unknown[], StoreValue | undefined]>([
    [
      'run in background, box clear',
      false,
      D.DESKTOP_RUN_BACKGROUND,
      [
        ['send_log_click', { area: 'mau.finishback' }],
        ['background', {}],
      ],
      undefined,
    ],
    [
      'run in background, box ticked',
      true,
      D.DESKTOP_RUN_BACKGROUND,
      [
        ['send_log_click', { area: 'mau.finishaskback' }],
        ['plugin:store|set', { path: STORE, key: 'quitType', value: 'background' }],
        ['plugin:store|save', { path: STORE }],
        ['send_log_click', { area: 'mau.finishback' }],
        ['background', {}],
      ],
      'background',
    ],
    [
      'exit, box clear',
      false,
      D.DESKTOP_EXIT,
      [
        ['send_log_click', { area: 'mau.finishclose' }],
        ['terminate', {}],
      ],
      undefined,
    ],
    [
      'exit, box ticked',
      true,
      D.DESKTOP_EXIT,
      [
        ['send_log_click', { area: 'mau.finishaskback' }],
        ['plugin:store|set', { path: STORE, key: 'quitType', value: 'terminate' }],
        ['plugin:store|save', { path: STORE }],
        ['send_log_click', { area: 'mau.finishclose' }],
        ['terminate', {}],
      ],
      'terminate',
    ],
  ])('%s', async (_, tick, name, expected, saved) => {
    const { shell, store } = await mount();
    if (tick) {
      fireEvent.click(box()!);
      await act(nextTask);
      // Ticking alone stores nothing.
      expect(store.data.has('quitType')).toBe(false);
    }
    await press(name);
    expect(commandCalls(shell)).toEqual(expected);
    expect(store.saved.get('quitType')).toBe(saved);
  });

  it('stores "answer" at once when the box is cleared again', async () => {
    const { shell, store } = await mount({ quitType: 'terminate' });
    fireEvent.click(box()!);
    fireEvent.click(box()!);
    await act(nextTask);
    expect(commandCalls(shell).at(-2)).toEqual([
      'plugin:store|set',
      { path: STORE, key: 'quitType', value: 'answer' },
    ]);
    expect(store.saved.get('quitType')).toBe('answer');
  });

  it('does not exit when the choice cannot be stored', async () => {
    const { shell } = await mount();
    shell.fail('plugin:store|save', 'disk full');
    fireEvent.click(box()!);
    await press(D.DESKTOP_EXIT);
    expect(commandCalls(shell).map(([cmd]) => cmd)).not.toContain('terminate');
  });

  it('hides the box with "background" stored, and shows it cleared again on focus', async () => {
    const { store } = await mount({ quitType: 'background' });
    expect(box()).toBeNull();

    store.data.set('quitType', 'answer');
    await act(async () => {
      fireEvent.focus(window);
      await nextTask();
    });
    expect(box()).not.toBeChecked();
    fireEvent.click(box()!);
    expect(box()).toBeChecked();
    await act(async () => {
      fireEvent.focus(window);
      await nextTask();
    });
    expect(box()).not.toBeChecked();
  });
});

describe('AutoStartAlert', () => {
  const OPEN_SETTING: unknown[] = [
    ['send_log_click', { area: 'pop.autolaunchrun' }],
    ['change_autostart', { open: true }],
    ['setting_open', { section: 'autoStart' }],
    ['autostart_alert_close', {}],
  ];

  it.each<[string, boolean]>([
    ['turns start at logon on, opens its settings section and closes', false],
    ['opens the settings section and closes even when the system refuses', true],
  ])('%s', async (_, refuse) => {
    const { shell } = pageShell({ windowLabel: 'auto-start-alert' });
    if (refuse) shell.fail('change_autostart', '[auto_start] enable autostart failed');
    renderPage(<AutoStartAlert />);
    await press(D.DESKTOP_LAUNCH_RUN);
    expect(commandCalls(shell)).toEqual(OPEN_SETTING);
  });

  it('exits from its exit button', async () => {
    const { shell } = pageShell({ windowLabel: 'auto-start-alert' });
    renderPage(<AutoStartAlert />);
    await press(D.DESKTOP_LAUNCH_CLOSE);
    expect(commandCalls(shell)).toEqual([
      ['send_log_click', { area: 'pop.autolaunchclose' }],
      ['terminate', {}],
    ]);
  });

  it('breaks its guide line where the text says', () => {
    pageShell();
    renderPage(<AutoStartAlert />);
    const guide = screen.getByText((_, el) => el?.className === 'alert__text');
    expect(guide.querySelectorAll('br')).toHaveLength(1);
    expect(guide.textContent).toBe(D.DESKTOP_ALERT_LAUNCH_GUIDE.replace('<br>', ''));
  });
});
