/**
 * A stand-in for the injected page API, for tests: it records what the page asks of the
 * shell, answers commands the way a test tells it to, and delivers events to listeners.
 */
import type {
  EventHandler,
  InvokeArgs,
  ListenOptions,
  ShellEvent,
  ShellEventSource,
  ShellGlobal,
  UnlistenFn,
} from './types';

export interface RecordedInvoke {
  cmd: string;
  args: InvokeArgs | undefined;
}

export interface RecordedEmit {
  event: string;
  payload: unknown;
  /** Set for emitTo. */
  target?: string;
}

export interface MockEmitOptions {
  /** Listeners without a target and those on this one; every listener when absent. */
  target?: string;
  /** Who sent it; native code when absent. */
  source?: ShellEventSource;
}

/** Computes a command's result; throwing (or rejecting) fails the command with that text. */
export type CommandAnswer = (args: InvokeArgs | undefined) => unknown;

export interface ShellMockOptions {
  windowLabel?: string;
  webviewLabel?: string;
  /**
   * The os facts handed over with the page API (`plugins.os`), with `osLocale` (null when
   * left out). Leave out to model a shell that hands none over: pages then ask by command.
   */
  osFamily?: string;
  osLocale?: string | null;
}

export interface ShellMock {
  /** Every command the page ran, in order. */
  readonly invokes: RecordedInvoke[];
  /** Every event the page emitted, in order. */
  readonly emitted: RecordedEmit[];
  handle(cmd: string, answer: CommandAnswer): void;
  fail(cmd: string, text: string): void;
  /**
   * Delivers an event as the native side would, synchronously, from native code unless
   * `options.source` says otherwise. A text as the third argument is the target.
   */
  emit(event: string, payload?: unknown, options?: string | MockEmitOptions): void;
  listenerCount(event: string): number;
  uninstall(): void;
}

interface Listener {
  id: number;
  event: string;
  handler: EventHandler;
  target: string | undefined;
  once: boolean;
}

// Results and payloads cross the native boundary as JSON; copying them the same way keeps
// tests from passing on values that would not survive it (undefined, Dates, shared objects).
function throughJson(value: unknown): unknown {
  return value === undefined ? null : JSON.parse(JSON.stringify(value));
}

function errorText(reason: unknown): string {
  return reason instanceof Error ? reason.message : String(reason);
}

function rejectWithText(text: string): Promise<never> {
  // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- the native side rejects with plain text
  return Promise.reject(text);
}

export function installShellMock(options: ShellMockOptions = {}): ShellMock {
  const invokes: RecordedInvoke[] = [];
  const emitted: RecordedEmit[] = [];
  const answers = new Map<string, CommandAnswer>();
  let listeners: Listener[] = [];
  let nextId = 1;

  function addListener(
    event: string,
    handler: EventHandler,
    listenOptions: ListenOptions | undefined,
    onceOnly: boolean,
  ): Promise<UnlistenFn> {
    const listener: Listener = {
      id: nextId++,
      event,
      handler,
      target: listenOptions?.target,
      once: onceOnly,
    };
    listeners.push(listener);
    return Promise.resolve(() => {
      listeners = listeners.filter((l) => l !== listener);
      return Promise.resolve();
    });
  }

  const api: ShellGlobal = {
    async invoke(cmd, args) {
      invokes.push({ cmd, args });
      const answer = answers.get(cmd);
      if (!answer) {
        return rejectWithText(`unhandled command: ${cmd}`);
      }
      let result: unknown;
      try {
        result = await answer(args);
      } catch (reason) {
        return rejectWithText(errorText(reason));
      }
      return throughJson(result);
    },
    event: {
      listen: (event, handler, listenOptions) => addListener(event, handler, listenOptions, false),
      once: (event, handler, listenOptions) => addListener(event, handler, listenOptions, true),
      emit(event, payload) {
        emitted.push({ event, payload });
        return Promise.resolve();
      },
      emitTo(target, event, payload) {
        emitted.push({ event, payload, target });
        return Promise.resolve();
      },
    },
    metadata: {
      currentWindow: { label: options.windowLabel ?? 'main' },
      currentWebview: { label: options.webviewLabel ?? options.windowLabel ?? 'main' },
    },
    ...(options.osFamily === undefined
      ? {}
      : { plugins: { os: { family: options.osFamily, locale: options.osLocale ?? null } } }),
  };

  window.__SHELL__ = api;

  return {
    invokes,
    emitted,
    handle(cmd, answer) {
      answers.set(cmd, answer);
    },
    fail(cmd, text) {
      answers.set(cmd, () => {
        throw new Error(text);
      });
    },
    emit(event, payload, options = {}) {
      const given: MockEmitOptions = typeof options === 'string' ? { target: options } : options;
      const { target, source = { kind: 'native' } } = given;
      const reached = listeners.filter(
        (l) =>
          l.event === event &&
          (target === undefined || l.target === undefined || l.target === target),
      );
      listeners = listeners.filter((l) => !(l.once && reached.includes(l)));
      for (const l of reached) {
        const delivered: ShellEvent = {
          event,
          id: l.id,
          payload: throughJson(payload),
          source: throughJson(source) as ShellEventSource,
        };
        l.handler(delivered);
      }
    },
    listenerCount(event) {
      return listeners.filter((l) => l.event === event).length;
    },
    uninstall: uninstallShellMock,
  };
}

export function uninstallShellMock(): void {
  // Tests in the node environment share the setup file but have no window.
  if (typeof window !== 'undefined') {
    delete window.__SHELL__;
  }
}
