/** What the page tests share: a page rendered in English over the shell stand-in. */
import { act, render } from '@testing-library/react';
import type { ReactElement } from 'react';
import { I18nextProvider } from 'react-i18next';
import { createTexts } from '../platform/i18n';
import { RootProvider } from '../platform/RootProvider';
import type { InvokeArgs } from '../shell';
import { installShellMock, type ShellMock, type ShellMockOptions } from '../shell/testing';

export function pageShell(options: ShellMockOptions = {}): ShellMock {
  const shell = installShellMock(options);
  shell.handle('plugin:os|locale', () => 'en-US');
  return shell;
}

export async function renderPage(ui: ReactElement) {
  const texts = createTexts();
  await texts.changeLanguage('en');
  const view = render(
    <RootProvider i18n={texts}>
      <I18nextProvider i18n={texts}>{ui}</I18nextProvider>
    </RootProvider>,
  );
  await settle();
  return view;
}

/** Lets every answered command and the renders it causes run. */
export async function settle() {
  await act(async () => {
    for (let i = 0; i < 20; i++) {
      await Promise.resolve();
    }
  });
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

export function commands(shell: ShellMock): string[] {
  return shell.invokes.map((i) => i.cmd);
}

export function calls(shell: ShellMock, cmd: string) {
  return shell.invokes.filter((i) => i.cmd === cmd);
}
