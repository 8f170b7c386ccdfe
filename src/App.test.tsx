import { render, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { App } from './App';
import { installShellMock, type ShellMock } from './shell/testing';

/** Stands for a call that fails. */
const FAIL = Symbol('fail');

interface Setup {
  /** undefined: no such key. */
  stored?: string | typeof FAIL;
  windowTheme?: 'light' | 'dark' | null | typeof FAIL;
  /** Given with the page API itself, or, with `familyByCommand`, through the command. */
  family?: string;
  familyByCommand?: boolean;
}

function setUp({ stored, windowTheme = null, family, familyByCommand = false }: Setup): ShellMock {
  const shell = installShellMock({
    windowLabel: 'setting',
    osFamily: familyByCommand ? undefined : family,
  });
  if (stored === FAIL) {
    shell.fail('plugin:store|load', 'the store cannot be read');
  } else {
    shell.handle('plugin:store|load', () => null);
  }
  shell.handle('plugin:store|get', (args) => {
    expect(args).toEqual({ path: 'zarevo-plus-store.bin', key: 'theme' });
    return stored === undefined ? [false, null] : [true, stored];
  });
  if (windowTheme === FAIL) {
    shell.fail('plugin:window|theme', 'no such window');
  } else {
    shell.handle('plugin:window|theme', () => windowTheme);
  }
  if (familyByCommand) {
    shell.handle('plugin:os|family', () => family);
  }
  shell.handle('update_theme', () => null);
  shell.handle('plugin:window|set_theme', () => null);
  return shell;
}

function mountPage() {
  return render(<App path={'/setting'} />);
}

const calls = (shell: ShellMock, cmd: string) =>
  shell.invokes.filter((i) => i.cmd === cmd).map((i) => i.args);

async function settled(shell: ShellMock) {
  // The hand-over ends by asking for the family, or earlier when something fails.
  await waitFor(() => expect(calls(shell, 'update_theme')).toHaveLength(1));
  await new Promise((resolve) => setTimeout(resolve, 0));
}

describe('theme hand-over', () => {
  it.each<[string, Setup, string | null]>([
    ['a stored theme as it is', { stored: 'dark', windowTheme: 'light', family: 'linux' }, 'dark'],
    ['a stored light theme', { stored: 'light', windowTheme: 'dark', family: 'windows' }, 'light'],
    ['the window theme for "system"', { stored: 'system', windowTheme: 'dark' }, 'dark'],
    ['the window theme with nothing stored', { windowTheme: 'light' }, 'light'],
    ['the window theme when the store fails', { stored: FAIL, windowTheme: 'dark' }, 'dark'],
    ['nothing when neither is known', { windowTheme: FAIL }, null],
  ])('sends %s to update_theme, once', async (_, setup, theme) => {
    const shell = setUp({ family: 'linux', ...setup });
    mountPage();
    await settled(shell);
    expect(calls(shell, 'update_theme')).toEqual([{ theme }]);
  });

  // Linux takes the Windows branch: the native side themes every window there itself.
  it.each<[family: string, byCommand: boolean, windowCalls: unknown[]]>([
    ['windows', false, []],
    ['linux', false, []],
    ['linux', true, []],
    ['macos', false, [{ label: 'setting', value: 'dark' }]],
    ['macos', true, [{ label: 'setting', value: 'dark' }]],
  ])(
    'on %s (family by command: %s) sets the window theme %j',
    async (family, byCommand, expected) => {
      const shell = setUp({ stored: 'dark', family, familyByCommand: byCommand });
      mountPage();
      await settled(shell);
      await waitFor(() => expect(calls(shell, 'plugin:window|set_theme')).toEqual(expected));
      expect(calls(shell, 'update_theme')).toEqual([{ theme: 'dark' }]);
    },
  );

  it('keeps the page up when the shell is missing', async () => {
    const { container } = mountPage();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(container.querySelector('[data-page="Setting"]')).toBeInTheDocument();
  });
});
