import { render, screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { PageRoot } from './PageRoot';
import { createTexts } from './platform/i18n';
import { installShellMock, type ShellMock } from './shell/testing';

/** Stands for a locale query that fails. */
const FAIL = Symbol('fail');

function shellWith(locale: string | null | typeof FAIL, updateServerUp: boolean): ShellMock {
  // The shell hands the locale over with the page API; a failing query stands for a shell
  // that hands nothing over, so that the page has to ask.
  const shell =
    locale === FAIL
      ? installShellMock()
      : installShellMock({ osFamily: 'linux', osLocale: locale });
  if (locale === FAIL) {
    shell.handle('plugin:os|family', () => 'linux');
    shell.fail('plugin:os|locale', 'no locale');
  }
  if (updateServerUp) {
    shell.handle('plugin:updater|check', () => null);
  } else {
    shell.fail('plugin:updater|check', 'error sending request');
  }
  shell.handle('plugin:store|load', () => null);
  shell.handle('plugin:store|get', () => [true, 'light']);
  shell.handle('update_theme', () => null);
  return shell;
}

function mountAt(path: string) {
  return render(<PageRoot texts={createTexts()} path={path} />);
}

describe('page tree', () => {
  it('shows the route frame inside the scroll container, the kit theme and the app container', async () => {
    const shell = shellWith('en-US', true);
    const { container } = mountAt('/setting');
    const frame = screen.getByRole('region', { name: 'Setting' });
    expect(container.firstElementChild).toHaveAttribute('data-page-scroll');
    expect(frame.closest('.Zarevo')).toHaveAttribute('data-zarevo-ui-theme', 'blue');
    expect(frame.closest('.app')).toBeInTheDocument();
    await waitFor(() =>
      expect(shell.invokes.map((i) => i.cmd)).toEqual(
        expect.arrayContaining(['plugin:updater|check', 'update_theme']),
      ),
    );
    expect(shell.invokes.map((i) => i.cmd)).not.toContain('plugin:os|locale');
  });

  it.each([
    ['en-US', 'The network connection is unstable.'],
    ['zh-Hans', '网络连接不稳定。'],
    ['pt-BR', 'The network connection is unstable.'],
    [null, '네트워크 연결이 원활하지 않습니다.'],
    [FAIL, '네트워크 연결이 원활하지 않습니다.'],
  ] as const)('with the system locale %s shows the network toast as %s', async (locale, text) => {
    shellWith(locale, false);
    mountAt('/welcome');
    expect(await screen.findByText(text)).toBeInTheDocument();
    expect(screen.getByRole('region', { name: 'Welcome' })).toBeInTheDocument();
  });

  it('shows the router’s not-found view for a path outside the table', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    shellWith('ko-KR', true);
    const { container } = mountAt('/nowhere');
    expect(screen.getByText(/404 Not Found/)).toBeInTheDocument();
    expect(container.querySelector('.Zarevo')).toBeInTheDocument();
  });
});
