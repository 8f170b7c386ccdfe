import { createTransport, init, makeFetchTransport as webFetchTransport } from '@sentry/browser';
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

/** Starts the page's error reporter with its default capture of uncaught errors. */
export function initErrorReporter(): void {
  init({
    dsn: CLIENT_KEY,
    tunnel: REPORT_PATH,
    transport: makeFetchTransport,
    environment: 'real',
    release: RELEASE,
    tracesSampleRate: 0.05,
    initialScope: { tags: { isApp: 'true' } },
  });
}
