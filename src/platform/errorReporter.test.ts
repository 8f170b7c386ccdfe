import * as Sentry from '@sentry/browser';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installShellMock, type ShellMock } from '../shell/testing';
import { initErrorReporter, initErrorReporterAfterFirstPaint } from './errorReporter';

const SERVER = 'https://updates.zarevo.test';

interface Posted {
  method: string;
  url: string;
  headers: [string, string][];
  body: string;
}

/** A native HTTP client that records each request and answers with the given response. */
function nativeHttp(
  shell: ShellMock,
  respond: () => { status: number; headers?: [string, string][] },
) {
  const posted: Posted[] = [];
  let rid = 0;
  shell.handle('get_update_server', () => `${SERVER}/`);
  shell.handle('plugin:http|fetch', (args) => {
    const { clientConfig } = args as {
      clientConfig: { method: string; url: string; headers: [string, string][]; data: number[] };
    };
    posted.push({
      method: clientConfig.method,
      url: clientConfig.url,
      headers: clientConfig.headers,
      body: new TextDecoder().decode(Uint8Array.from(clientConfig.data)),
    });
    return ++rid;
  });
  shell.handle('plugin:http|fetch_send', (args) => ({
    ...respond(),
    rid: 100 + (args as { rid: number }).rid,
  }));
  shell.handle('plugin:http|fetch_read_body', () => []);
  return posted;
}

/** The items of a report envelope: a header line, then item header and payload lines. */
function items(envelope: string): { type: string; payload: Record<string, unknown> }[] {
  const lines = envelope.split('\n').filter(Boolean);
  const found = [];
  for (let i = 1; i + 1 < lines.length; i += 2) {
    const header = JSON.parse(lines[i]) as { type: string };
    found.push({ type: header.type, payload: JSON.parse(lines[i + 1]) as Record<string, unknown> });
  }
  return found;
}

const events = (posted: Posted[]) =>
  posted.flatMap((p) => items(p.body)).filter((item) => item.type === 'event');

afterEach(async () => {
  await Sentry.close();
});

describe('page error reporter', () => {
  it('posts each report as text to the update server through the native client', async () => {
    const shell = installShellMock();
    const posted = nativeHttp(shell, () => ({ status: 200 }));
    initErrorReporter();
    Sentry.captureException(new Error('boom'));
    await Sentry.flush(2000);

    expect(posted.length).toBeGreaterThan(0);
    for (const request of posted) {
      expect(request.method).toBe('POST');
      expect(request.url).toBe(`${SERVER}/sentry`);
      expect(request.headers).toContainEqual(['content-type', 'text/plain;charset=UTF-8']);
    }
    const [event] = events(posted);
    expect(event.payload).toMatchObject({
      environment: 'real',
      release: 'zarevo-plus@1.10.0',
      tags: { isApp: 'true' },
      exception: { values: [expect.objectContaining({ value: 'boom' })] },
    });
  });

  it.each<[string, number, [string, string][]]>([
    ['its rate-limit header', 200, [['X-Sentry-Rate-Limits', '600::organization']]],
    ['a retry time', 429, [['Retry-After', '600']]],
  ])('holds reports back while the server limits them by %s', async (_, status, headers) => {
    const shell = installShellMock();
    const posted = nativeHttp(shell, () => ({ status, headers }));
    initErrorReporter();
    Sentry.captureException(new Error('first'));
    await Sentry.flush(2000);
    const before = posted.length;
    expect(events(posted)).toHaveLength(1);

    Sentry.captureException(new Error('second'));
    await Sentry.flush(2000);
    expect(posted).toHaveLength(before);
  });

  it('reports an uncaught error with its cause, without being asked', async () => {
    const shell = installShellMock();
    const posted = nativeHttp(shell, () => ({ status: 200 }));
    initErrorReporter();
    const error = new Error('uncaught', { cause: new Error('underneath') });
    // What the browser calls for an error nothing caught.
    globalThis.onerror?.(error.message, 'https://page.test/main.js', 1, 1, error);
    await Sentry.flush(2000);

    const [event] = events(posted);
    const values = (event.payload.exception as { values: { value: string }[] }).values;
    expect(values.map((v) => v.value)).toEqual(['underneath', 'uncaught']);
    expect(event.payload).toMatchObject({ tags: { isApp: 'true' }, release: 'zarevo-plus@1.10.0' });
  });

  it('drops a report it cannot send, and tries the next one again', async () => {
    const shell = installShellMock();
    shell.fail('get_update_server', 'no update server');
    initErrorReporter();
    Sentry.captureException(new Error('lost'));
    await Sentry.flush(2000);
    expect(shell.invokes.some((i) => i.cmd === 'plugin:http|fetch')).toBe(false);

    const posted = nativeHttp(shell, () => ({ status: 200 }));
    Sentry.captureException(new Error('kept'));
    await Sentry.flush(2000);
    expect(
      events(posted).map(
        (e) => (e.payload.exception as { values: { value: string }[] }).values[0].value,
      ),
    ).toEqual(['kept']);
  });
});

/** Paint timing as a page sees it: one observer, handed the paint entries when told. */
class PaintObserver {
  static current: PaintObserver | undefined;
  constructor(
    private readonly callback: (list: { getEntriesByName(name: string): unknown[] }) => void,
  ) {
    PaintObserver.current = this;
  }
  observe() {}
  disconnect() {
    PaintObserver.current = undefined;
  }
  paint(name: string) {
    this.callback({ getEntriesByName: (wanted) => (wanted === name ? [{ name }] : []) });
  }
}

const early = (error: Error): [string, () => void] => [
  'an uncaught error',
  () => dispatchEvent(new ErrorEvent('error', { error, message: error.message })),
];

const earlyRejection = (reason: Error): [string, () => void] => [
  'an unhandled rejection',
  () => dispatchEvent(Object.assign(new Event('unhandledrejection'), { reason })),
];

const values = (posted: Posted[]) =>
  events(posted).map((e) => {
    const exception = e.payload.exception as {
      values: { value: string; mechanism: { handled: boolean } }[];
    };
    return exception.values.map((v) => [v.value, v.mechanism.handled]);
  });

describe('page error reporter started after the first paint', () => {
  it.each([early(new Error('before the paint')), earlyRejection(new Error('before the paint'))])(
    'holds %s back until the page has painted, then reports it as uncaught',
    async (_, happen) => {
      vi.stubGlobal('PerformanceObserver', PaintObserver);
      const shell = installShellMock();
      const posted = nativeHttp(shell, () => ({ status: 200 }));
      initErrorReporterAfterFirstPaint(60_000);
      happen();
      PaintObserver.current?.paint('first-paint');
      await new Promise((resolve) => setTimeout(resolve, 10));
      expect(shell.invokes.some((i) => i.cmd === 'plugin:http|fetch')).toBe(false);

      PaintObserver.current?.paint('first-contentful-paint');
      await new Promise((resolve) => setTimeout(resolve, 10));
      await Sentry.flush(2000);
      expect(values(posted)).toEqual([[['before the paint', false]]]);
      expect(PaintObserver.current).toBeUndefined();
    },
  );

  it('starts in a page that never paints once its wait is over', async () => {
    vi.stubGlobal('PerformanceObserver', undefined);
    const shell = installShellMock();
    const posted = nativeHttp(shell, () => ({ status: 200 }));
    initErrorReporterAfterFirstPaint(0);
    // An error event that carries no error (as a failed load's would) is no report.
    dispatchEvent(new Event('error'));
    const [, happen] = early(new Error('in a hidden window'));
    happen();
    await new Promise((resolve) => setTimeout(resolve, 10));
    await Sentry.flush(2000);
    expect(values(posted)).toEqual([[['in a hidden window', false]]]);

    // Started: a later error goes through the reporter's own handler, once.
    const later = new Error('later');
    globalThis.onerror?.(later.message, 'https://page.test/main.js', 1, 1, later);
    await Sentry.flush(2000);
    expect(values(posted)).toEqual([[['in a hidden window', false]], [['later', false]]]);
  });
});
