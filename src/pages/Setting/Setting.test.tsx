import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import type { StoreValue } from '../../shell/store';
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
import { Setting } from './Setting';

const D = ko.desktop;

/** The radio of each section, by its label. */
const radio = (label: string | RegExp) => screen.getByRole('radio', { name: label, hidden: true });

const CHOICES = {
  autoStart: { enabled: D.DESKTOP_SETTING_LAUNCH_AUTO, disabled: D.DESKTOP_SETTING_LAUNCH_MANNUAL },
  globalShortCut: {
    enabled: new RegExp(`^${D.DESKTOP_ENABLE_SHORTCUT}`),
    disabled: D.DESKTOP_DISABLE_SHORTCUT,
  },
  quitType: {
    background: D.DESKTOP_RUN_APP_BACKGROUND_2,
    terminate: D.DESKTOP_COMPLETELY_EXIT,
    answer: D.DESKTOP_ASK_RUN_BACKGROUND,
  },
} as const;

type Shown = { autoStart: string; globalShortCut: string; quitType: string | null };

/** Which choice each section shows; null when none of a section's choices is selected. */
function shown(): Shown {
  const pick = (choices: Record<string, string | RegExp>) =>
    Object.entries(choices).find(([, label]) => (radio(label) as HTMLInputElement).checked)?.[0] ??
    null;
  return {
    autoStart: pick(CHOICES.autoStart) as string,
    globalShortCut: pick(CHOICES.globalShortCut) as string,
    quitType: pick(CHOICES.quitType),
  };
}

function setUp(options: {
  stored?: Record<string, StoreValue>;
  autostart?: boolean | 'fail';
  family?: string;
}) {
  const page = pageShell({
    stored: options.stored,
    osFamily: options.family,
    windowLabel: 'setting',
  });
  let autostart = options.autostart ?? false;
  page.shell.handle('check_autostart', () => {
    if (autostart === 'fail') throw new Error('no autostart folder');
    return autostart;
  });
  return {
    ...page,
    setAutostart: (value: boolean | 'fail') => {
      autostart = value;
    },
  };
}

async function mount() {
  renderPage(<Setting />);
  await act(nextTask);
}

const expanded = () =>
  screen.getAllByRole('button', { expanded: true }).map((b) => b.getAttribute('aria-label'));

describe('Setting, reading the values', () => {
  it.each<[string, Parameters<typeof setUp>[0], Shown]>([
    [
      'a fresh store and start at logon on',
      { autostart: true },
      { autoStart: 'enabled', globalShortCut: 'enabled', quitType: 'answer' },
    ],
    [
      'a failed start-at-logon check',
      { autostart: 'fail' },
      { autoStart: 'disabled', globalShortCut: 'enabled', quitType: 'answer' },
    ],
    [
      'stored choices',
      { stored: { quitType: 'terminate', globalShortCut: 'disabled' } },
      { autoStart: 'disabled', globalShortCut: 'disabled', quitType: 'terminate' },
    ],
    [
      'empty and non-text values as absent',
      { stored: { quitType: '', globalShortCut: true } },
      { autoStart: 'disabled', globalShortCut: 'enabled', quitType: 'answer' },
    ],
    [
      'a stored quit type outside the choices as no choice',
      { stored: { quitType: 'Terminate' } },
      { autoStart: 'disabled', globalShortCut: 'enabled', quitType: null },
    ],
  ])('shows %s', async (_, setup, expected) => {
    setUp(setup);
    await mount();
    expect(shown()).toEqual(expected);
  });

  it('reads again each time its window gains focus, keeping what an absent key leaves', async () => {
    const { store, setAutostart } = setUp({ stored: { quitType: 'background' } });
    await mount();
    expect(shown()).toEqual({
      autoStart: 'disabled',
      globalShortCut: 'enabled',
      quitType: 'background',
    });

    store.data.set('quitType', 'terminate');
    store.data.set('globalShortCut', 'disabled');
    setAutostart(true);
    expect(shown().quitType).toBe('background');
    await act(async () => {
      fireEvent.focus(window);
      await nextTask();
    });
    expect(shown()).toEqual({
      autoStart: 'enabled',
      globalShortCut: 'disabled',
      quitType: 'terminate',
    });

    store.data.delete('quitType');
    await act(async () => {
      fireEvent.focus(window);
      await nextTask();
    });
    expect(shown().quitType).toBe('terminate');
  });
});

describe('Setting, sections', () => {
  it('starts closed; a toggle opens and closes its own section', async () => {
    setUp({});
    await mount();
    expect(screen.queryAllByRole('button', { expanded: true })).toEqual([]);
    await userEvent.click(screen.getByRole('button', { name: D.DESKTOP_EXIT_APP }));
    expect(expanded()).toEqual([D.DESKTOP_EXIT_APP]);
    expect(radio(CHOICES.quitType.answer)).toBeVisible();
    await userEvent.click(screen.getByRole('button', { name: D.DESKTOP_EXIT_APP }));
    expect(screen.queryAllByRole('button', { expanded: true })).toEqual([]);
  });

  it.each<[string, unknown, string[]]>([
    ['autoStart', 'autoStart', [D.DESKTOP_SETTING_LAUNCH]],
    ['globalShortCut', 'globalShortCut', [D.DESKTOP_RUN_APP_BACKGROUND_1]],
    ['quitType', 'quitType', [D.DESKTOP_EXIT_APP]],
    ['a name of no section', 'theme', []],
    ['a payload that is no text', { section: 'autoStart' }, []],
  ])('onSettingOpenSection with %s expands exactly that', async (_, payload, open) => {
    const { shell } = setUp({});
    await mount();
    act(() => shell.emit('onSettingOpenSection', payload));
    expect(
      screen.queryAllByRole('button', { expanded: true }).map((b) => b.getAttribute('aria-label')),
    ).toEqual(open);
  });

  it('opens no section a page asks for', async () => {
    const { shell } = setUp({});
    await mount();
    act(() => shell.emit('onSettingOpenSection', 'autoStart', fromPage('main')));
    act(() =>
      shell.emit('onSettingOpenSection', 'quitType', fromPage('welcome', ownPageUrl('/welcome'))),
    );
    expect(screen.queryAllByRole('button', { expanded: true })).toEqual([]);
  });

  it('leaves an open section open when another is asked for', async () => {
    const { shell } = setUp({});
    await mount();
    await userEvent.click(screen.getByRole('button', { name: D.DESKTOP_EXIT_APP }));
    act(() => shell.emit('onSettingOpenSection', 'autoStart'));
    expect(expanded()).toEqual([D.DESKTOP_SETTING_LAUNCH, D.DESKTOP_EXIT_APP]);
  });
});

describe('Setting, choices', () => {
  it.each<
    [string, Record<string, StoreValue>, string | RegExp, unknown[], Record<string, StoreValue>]
  >([
    [
      'copy shortcut off',
      {},
      CHOICES.globalShortCut.disabled,
      [['send_log_click', { area: 'mau.setshortcutoff' }]],
      { globalShortCut: 'disabled' },
    ],
    [
      'copy shortcut on',
      { globalShortCut: 'disabled' },
      CHOICES.globalShortCut.enabled,
      [['send_log_click', { area: 'mau.setshortcuton' }]],
      { globalShortCut: 'enabled' },
    ],
    [
      'keep running in the background',
      {},
      CHOICES.quitType.background,
      [['send_log_click', { area: 'mau.setfinback' }]],
      { quitType: 'background' },
    ],
    [
      'quit completely',
      {},
      CHOICES.quitType.terminate,
      [['send_log_click', { area: 'mau.setfinfinish' }]],
      { quitType: 'terminate' },
    ],
    [
      'ask every time',
      { quitType: 'terminate' },
      CHOICES.quitType.answer,
      [['send_log_click', { area: 'mau.setaskback' }]],
      { quitType: 'answer' },
    ],
  ])('%s: logs, then stores and saves the choice', async (_, stored, label, logged, saved) => {
    const { shell, store } = setUp({ stored });
    await mount();
    shell.invokes.length = 0;
    fireEvent.click(radio(label));
    expect((radio(label) as HTMLInputElement).checked).toBe(true);
    await act(nextTask);
    expect(commandCalls(shell)).toEqual([
      ...logged,
      [
        'plugin:store|set',
        {
          path: 'zarevo-plus-store.bin',
          key: Object.keys(saved)[0],
          value: Object.values(saved)[0],
        },
      ],
      ['plugin:store|save', { path: 'zarevo-plus-store.bin' }],
    ]);
    expect(Object.fromEntries(store.saved)).toEqual({ ...stored, ...saved });
  });

  it('stores nothing when the click log fails, and keeps the choice shown', async () => {
    const { shell, store } = setUp({});
    shell.fail('send_log_click', 'main window not found');
    await mount();
    fireEvent.click(radio(CHOICES.quitType.terminate));
    await act(nextTask);
    expect(argsOf(shell, 'plugin:store|set')).toEqual([]);
    expect(store.saved.size).toBe(0);
    expect(shown().quitType).toBe('terminate');
  });

  it.each<[string, 'enabled' | 'disabled', boolean | 'refuse', string, string]>([
    ['turned on', 'enabled', true, 'mau.setautolaunch', 'enabled'],
    ['turned off', 'disabled', false, 'mau.setmannuallaunch', 'disabled'],
    ['refused by the system', 'disabled', 'refuse', 'mau.setmannuallaunch', 'enabled'],
  ])(
    'start at logon %s shows what the system reports afterwards',
    async (_, choice, system, code, after) => {
      const { shell, setAutostart } = setUp({ autostart: choice === 'enabled' ? false : true });
      shell.handle('change_autostart', (args) => {
        if (system === 'refuse') throw new Error('[auto_start] disable autostart failed');
        setAutostart((args as { open: boolean }).open);
        return null;
      });
      await mount();
      const before = shown().autoStart;
      shell.invokes.length = 0;
      fireEvent.click(radio(CHOICES.autoStart[choice]));
      // The choice shows only once the system has been asked again.
      expect(shown().autoStart).toBe(before);
      await act(nextTask);
      expect(commandCalls(shell).slice(0, 3)).toEqual([
        ['send_log_click', { area: code }],
        ['change_autostart', { open: choice === 'enabled' }],
        ['check_autostart', {}],
      ]);
      await waitFor(() => expect(shown().autoStart).toBe(after));
    },
  );
});

describe('Setting, system variants', () => {
  it.each<[string, string, string, boolean]>([
    ['linux', 'Ctrl + C + C', D.DESKTOP_SETTING_LAUNCH_GUIDE_WINDOW, false],
    ['windows', 'Ctrl + C + C', D.DESKTOP_SETTING_LAUNCH_GUIDE_WINDOW, false],
    ['macos', '⌘ + C + C', D.DESKTOP_SETTING_LAUNCH_GUIDE_MAC, true],
  ])(
    'on %s: key cap %s, the start-up guide of the system, the permission paragraph only off Windows',
    async (family, keys, guide, permission) => {
      const { shell } = setUp({ family });
      await mount();
      const enabled = radio(CHOICES.globalShortCut.enabled).closest('.zk-radio') as HTMLElement;
      expect(within(enabled).getByText(keys)).toHaveClass('zk-keycap--variant-primary');
      const guideText = guide.replace(/<\/?0>/g, '');
      expect(
        screen.getByText((_, el) => el?.tagName === 'P' && el.textContent === guideText),
      ).toBeInTheDocument();

      const permissionText = D.DESKTOP_ALERT_AUTHORITY.replace(/<\/?0>/g, '');
      const paragraph = screen.queryByText(
        (_, el) => el?.tagName === 'P' && el.textContent === permissionText,
      );
      expect(paragraph !== null).toBe(permission);
      if (paragraph) {
        fireEvent.click(within(paragraph).getByRole('link', { hidden: true }));
        expect(argsOf(shell, 'security_accessibility_open')).toEqual([{}]);
      }
    },
  );

  it('opens the start-up apps settings from the guide link', async () => {
    const { shell } = setUp({});
    await mount();
    const link = screen.getAllByRole('link', { hidden: true })[0];
    expect(link).toHaveTextContent('시스템 설정 > 앱 > 시작 프로그램');
    fireEvent.click(link);
    expect(argsOf(shell, 'open_system_settings')).toEqual([{ page: 'StartupApps' }]);
  });
});
