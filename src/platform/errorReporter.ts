import {
  BrowserClient,
  createTransport,
  dedupeIntegration,
  defaultStackParser,
  eventFiltersIntegration,
  getCurrentScope,
  globalHandlersIntegration,
  httpContextIntegration,
  linkedErrorsIntegration,
  browserSessionIntegration,
  makeFetchTransport as webFetchTransport,
} from '@sentry/browser';
import { packageJson } from '../constants';
import { nativeFetch } from './http';
import { updateServer } from './native';

type TransportOptions = Parameters<typeof webFetchTransport>[0];
type RequestFunction = Parameters<typeof createTransport>[1];

// Only keeps the reporter enabled: reports go to the tunnel, never to this key's host.
const CLIENT_KEY = 'https://0000000000000000000000000000000a@reports.invalid/1';

/** Reports are posted to this path of the update server. */
export const REPORT_PATH = '/sentry';

export const RELEASE = `${packageJson.name}@${packageJson.version}`;

/**
 * The reporter's transport: each report leaves through the shell's HTTP plugin as one POST
 * to the tunnel path on the update server. The server's base address is asked for on the
 * first report, so start-up never waits for it.
 */
export function makeFetchTransport(options: TransportOptions) {
  // Extra fetch options go on top; the body is always the report's.
  const { body, ...extra } = options.fetchOptions ?? {};
  let base: Promise<string> | undefined;
  const request: RequestFunction = async ({ body }) => {
    // A failed look-up is asked again with the next report.
    base ??= updateServer().catch((reason: unknown) => {
      base = undefined;
      throw reason;
    });
    const response = await nativeFetch(`${await base}${options.url}`, {
      method: 'POST',
      body,
      referrerPolicy: 'origin',
      headers: { 'Content-Type': 'text/plain;charset=UTF-8' },
      ...extra,
    });
    return {
      statusCode: response.status,
      headers: {
        'x-sentry-rate-limits': response.headers.get('X-Sentry-Rate-Limits'),
        'retry-after': response.headers.get('Retry-After'),
      },
    };
  };
  return createTransport(options, request);
}

/**
 * Starts the page's error reporter: uncaught errors and rejections, their causes, a session
 * per page load. A client of its own with only these integrations instead of the full set
 * (breadcrumbs, wrapped timers and listeners, …): they weighed a seventh of the script
 * module and patched the page's globals before its first paint.
 */
export function initErrorReporter(): void {
  const scope = getCurrentScope();
  scope.update({ tags: { isApp: 'true' } });
  const client = new BrowserClient({
    dsn: CLIENT_KEY,
    tunnel: REPORT_PATH,
    transport: makeFetchTransport,
    stackParser: defaultStackParser,
    environment: 'real',
    release: RELEASE,
    tracesSampleRate: 0.05,
    integrations: [
      eventFiltersIntegration(),
      globalHandlersIntegration(),
      linkedErrorsIntegration(),
      dedupeIntegration(),
      httpContextIntegration(),
      browserSessionIntegration(),
    ],
  });
  scope.setClient(client);
  client.init();
}

/** How long a page that draws nothing (a hidden window) waits before its reporter starts. */
const UNPAINTED_START_MS = 1000;

/**
 * Starts the reporter once the page's first frame with content is drawn (its set-up took that
 * frame some 8 ms), or after `unpaintedMs` in a page that draws nothing. An error or rejection
 * nothing caught before then is kept and handed, once it runs, to the same handlers that take
 * every later one.
 */
export function initErrorReporterAfterFirstPaint(unpaintedMs = UNPAINTED_START_MS): void {
  const early: Event[] = [];
  const keep = (event: Event) => early.push(event);
  addEventListener('error', keep);
  addEventListener('unhandledrejection', keep);
  let started = false;
  const start = () => {
    if (started) return;
    started = true;
    clearTimeout(timer);
    painted?.disconnect();
    removeEventListener('error', keep);
    removeEventListener('unhandledrejection', keep);
    initErrorReporter();
    for (const event of early) {
      if (event.type === 'unhandledrejection') {
        window.onunhandledrejection?.call(window, event as PromiseRejectionEvent);
      } else if (event instanceof ErrorEvent) {
        // Whatever was thrown, as the browser hands it over.
        const thrown = event.error as Error | undefined;
        window.onerror?.(event.message, event.filename, event.lineno, event.colno, thrown);
      }
    }
  };
  const timer = setTimeout(start, unpaintedMs);
  const painted =
    typeof PerformanceObserver === 'function'
      ? new PerformanceObserver((list) => {
          if (list.getEntriesByName('first-contentful-paint').length > 0) start();
        })
      : undefined;
  painted?.observe({ type: 'paint', buffered: true });
}
