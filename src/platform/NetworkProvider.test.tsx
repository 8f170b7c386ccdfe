import { act, fireEvent, render, screen } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installShellMock, type ShellMock } from '../shell/testing';
import { createTexts } from './i18n';
import { NetworkProvider } from './NetworkProvider';

const TOAST_TEXT = '네트워크 연결이 원활하지 않습니다.';

let online = true;

beforeEach(() => {
  vi.useFakeTimers();
  online = true;
  vi.spyOn(navigator, 'onLine', 'get').mockImplementation(() => online);
});

afterEach(() => {
  vi.useRealTimers();
});

/** Answers the probes in turn: true for an answer, false for a failure; the last repeats. */
function probes(shell: ShellMock, outcomes: boolean[]) {
  let n = 0;
  shell.handle('plugin:updater|check', () => {
    const ok = outcomes[Math.min(n++, outcomes.length - 1)];
    if (!ok) {
      throw new Error('error sending request');
    }
    return null;
  });
}

const probeCount = (shell: ShellMock) =>
  shell.invokes.filter((i) => i.cmd === 'plugin:updater|check').length;

const toast = () => screen.queryByText(TOAST_TEXT);

async function flush(ms = 0) {
  await act(() => vi.advanceTimersByTimeAsync(ms));
}

function mount() {
  return render(
    <I18nextProvider i18n={createTexts()}>
      <NetworkProvider>
        <p>page</p>
      </NetworkProvider>
    </I18nextProvider>,
  );
}

function goOnline(value: boolean) {
  online = value;
  act(() => {
    window.dispatchEvent(new Event(value ? 'online' : 'offline'));
  });
}

describe('network state', () => {
  it('probes once and stays quiet while the update server answers', async () => {
    const shell = installShellMock();
    probes(shell, [true]);
    mount();
    await flush();
    expect(probeCount(shell)).toBe(1);
    expect(shell.invokes[0].args).toEqual({});
    expect(toast()).not.toBeInTheDocument();
    expect(screen.getByText('page')).toBeInTheDocument();
  });

  it('shows the toast for 3000 ms and probes twice when the server is unreachable', async () => {
    const shell = installShellMock();
    probes(shell, [false]);
    mount();
    await flush();
    expect(probeCount(shell)).toBe(2);
    expect(toast()).toBeInTheDocument();
    expect(screen.getByRole('status')).toContainElement(toast());

    await flush(2999);
    expect(toast()).toBeInTheDocument();
    await flush(1);
    expect(toast()).not.toBeInTheDocument();

    await flush(60_000);
    expect(probeCount(shell)).toBe(2);
    expect(toast()).not.toBeInTheDocument();
  });

  it('recovers when a second probe answers, and shows the toast only once', async () => {
    const shell = installShellMock();
    probes(shell, [false, true]);
    mount();
    await flush();
    // Failed, then answered, then the cleared flag re-evaluates once more.
    expect(probeCount(shell)).toBe(3);
    expect(toast()).toBeInTheDocument();
    await flush(3000);
    expect(toast()).not.toBeInTheDocument();
    await flush(60_000);
    expect(probeCount(shell)).toBe(3);
  });

  it('closes the toast early by its close button', async () => {
    const shell = installShellMock();
    probes(shell, [false]);
    mount();
    await flush();
    fireEvent.click(screen.getByRole('button', { name: 'close' }));
    expect(toast()).not.toBeInTheDocument();
    await flush(10_000);
    expect(toast()).not.toBeInTheDocument();
  });

  it('shows the toast while offline without probing, and probes again once online', async () => {
    const shell = installShellMock();
    probes(shell, [true]);
    online = false;
    mount();
    await flush();
    expect(toast()).toBeInTheDocument();
    expect(probeCount(shell)).toBe(0);

    await flush(3000);
    expect(toast()).not.toBeInTheDocument();

    goOnline(true);
    await flush();
    expect(probeCount(shell)).toBe(1);
    expect(toast()).not.toBeInTheDocument();

    goOnline(false);
    await flush();
    expect(toast()).toBeInTheDocument();
    expect(probeCount(shell)).toBe(1);
  });

  it('counts a page outside the application as unreachable, without blocking it', async () => {
    mount();
    await flush();
    expect(toast()).toBeInTheDocument();
    expect(screen.getByText('page')).toBeInTheDocument();
  });
});
