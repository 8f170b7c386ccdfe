/**
 * fetch() through the shell's HTTP plugin: the request leaves from the native side, so the
 * page's origin, its cookies and its referrer play no part, and the plugin's scope decides
 * which addresses are allowed.
 *
 * The plugin works in three steps: `fetch` registers the request and answers its id,
 * `fetch_send` sends it and answers the status and headers with a response id, and
 * `fetch_read_body` answers the body's bytes.
 */
import { invokePlugin } from '../shell';

interface SentResponse {
  status: number;
  statusText?: string;
  url?: string;
  headers?: [string, string][];
  rid: number;
}

export interface NativeFetchInit extends Pick<
  RequestInit,
  'method' | 'headers' | 'referrerPolicy'
> {
  body?: string | Uint8Array | ArrayBuffer | null;
}

// The body crosses the command channel as JSON, so it goes as an array of bytes.
function bodyBytes(body: NativeFetchInit['body']): number[] | null {
  if (body === undefined || body === null) {
    return null;
  }
  if (typeof body === 'string') {
    return Array.from(new TextEncoder().encode(body));
  }
  return Array.from(body instanceof ArrayBuffer ? new Uint8Array(body) : body);
}

function toBytes(answer: unknown): Uint8Array<ArrayBuffer> {
  if (answer instanceof ArrayBuffer) {
    return new Uint8Array(answer);
  }
  if (Array.isArray(answer)) {
    return Uint8Array.from(answer as number[]);
  }
  if (typeof answer === 'string') {
    return Uint8Array.from(new TextEncoder().encode(answer));
  }
  return new Uint8Array();
}

// Status codes the Response constructor refuses to carry a body for.
const NULL_BODY_STATUS = new Set([101, 103, 204, 205, 304]);

/**
 * `referrerPolicy` is accepted so callers can pass web fetch options unchanged; a request
 * sent by the native client carries no referrer anyway.
 */
export async function nativeFetch(url: string, init: NativeFetchInit = {}): Promise<Response> {
  const headers = [...new Headers(init.headers).entries()];
  const rid = await invokePlugin<number>('http', 'fetch', {
    clientConfig: {
      method: (init.method ?? 'GET').toUpperCase(),
      url,
      headers,
      data: bodyBytes(init.body),
    },
  });
  const sent = await invokePlugin<SentResponse>('http', 'fetch_send', { rid });
  const body = toBytes(await invokePlugin('http', 'fetch_read_body', { rid: sent.rid }));
  return new Response(NULL_BODY_STATUS.has(sent.status) ? null : body, {
    status: sent.status,
    statusText: sent.statusText ?? '',
    headers: sent.headers ?? [],
  });
}
