/** The subtitle window's view of a speech session, and every rule that changes it. */

export type PageStatus = 'idle' | 'translating' | 'paused' | 'stopped';

export interface RecognizedSegment {
  recognized: string;
  translated: string;
  isSegmented: boolean;
  startMs: number;
}

/** A line of the list: `id` stays with the line while partial results rewrite it and after
 * older lines are trimmed, so only the lines that changed render again. */
export interface SubtitleLine extends RecognizedSegment {
  id: number;
}

/** Source id → target ids, in the order the site gave them. */
export type LanguageSet = ReadonlyMap<string, readonly string[]>;

export type MessageKind = 'ended' | 'failed' | 'elsewhere' | 'changed' | 'pauseFirst';

export interface SessionState {
  status: PageStatus;
  controlsShown: boolean;
  languageSet: LanguageSet;
  source: string;
  target: string;
  glossaryOn: boolean;
  elapsed: string;
  audio: readonly number[];
  subtitles: readonly SubtitleLine[];
  /** The value of the latest error without a message of its own. */
  error: unknown;
  /** `seq` tells two showings of the same message apart, so each gets its full time. */
  message: { kind: MessageKind; seq: number } | null;
}

export const NO_AUDIO: readonly number[] = [];
export const NO_LANGUAGES: LanguageSet = new Map();

/**
 * Lines kept: far more than the tallest window shows at the smallest text size, so trimming
 * only drops lines that have long left the top, and a long session stays bounded.
 */
export const MAX_SUBTITLES = 200;

export const INITIAL_SESSION: SessionState = {
  status: 'translating',
  controlsShown: true,
  languageSet: NO_LANGUAGES,
  source: 'en',
  target: 'ko',
  glossaryOn: false,
  elapsed: '00:00',
  audio: NO_AUDIO,
  subtitles: [],
  error: undefined,
  message: null,
};

export const AUDIO_TRANSCRIPT_ERROR = {
  USER_IS_IN_RECORDING: 2,
  SPEECH_GW_RECOGNIZE_FAILED: 4,
  RECORDING_PROCESS_ERROR: 7,
} as const;

interface StatusRule {
  status?: PageStatus;
  reset?: boolean;
  ended?: boolean;
}

/** What each status text of the site does; texts outside the table change nothing. */
const STATUS_RULES: Record<string, StatusRule> = {
  connecting: { status: 'translating' },
  resuming: { status: 'translating' },
  pausing: { status: 'translating' },
  recording: { status: 'translating' },
  paused: { status: 'paused' },
  connected: { reset: true },
  cancelling: { status: 'stopped', ended: true },
  completing: { status: 'stopped', ended: true },
  cancelled: { status: 'stopped', ended: true },
  completed: { status: 'stopped', ended: true },
  stopped: { status: 'stopped' },
};

let nextSeq = 1;

export function withMessage(state: SessionState, kind: MessageKind): SessionState {
  return { ...state, message: { kind, seq: nextSeq++ } };
}

/** Clears what one session showed; the status, languages and settings stay. */
export function viewReset(state: SessionState): SessionState {
  return {
    ...state,
    elapsed: '00:00',
    subtitles: [],
    error: undefined,
    message: null,
    audio: NO_AUDIO,
  };
}

export function applyStatus(state: SessionState, text: unknown): SessionState {
  const rule =
    typeof text === 'string' && Object.hasOwn(STATUS_RULES, text) ? STATUS_RULES[text] : undefined;
  if (!rule) {
    return state;
  }
  let next = rule.status ? { ...state, status: rule.status } : state;
  if (rule.status === 'stopped') {
    next = { ...next, controlsShown: true };
  }
  if (rule.ended) {
    next = withMessage(next, 'ended');
  }
  return rule.reset ? viewReset(next) : next;
}

/** The language table from its JSON text, or null when the text holds none. */
export function parseLanguageSet(text: unknown): LanguageSet | null {
  let parsed: unknown;
  try {
    parsed = typeof text === 'string' ? JSON.parse(text) : null;
  } catch {
    return null;
  }
  if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) {
    return null;
  }
  const set = new Map<string, string[]>();
  for (const [source, targets] of Object.entries(parsed as Record<string, unknown>)) {
    set.set(
      source,
      Array.isArray(targets) ? targets.filter((t): t is string => typeof t === 'string') : [],
    );
  }
  return set;
}

export interface InitData {
  status: string;
  supportedLanguageSet: string;
  selectedSourceLanguage: string;
  selectedTargetLanguage: string;
  glossaryOn: boolean;
}

/** Each opening starts a fresh view; unreadable languages drop the whole event. */
export function applyInitData(state: SessionState, data: Partial<InitData> | null): SessionState {
  const set = parseLanguageSet(data?.supportedLanguageSet);
  if (!data || set === null) {
    return state;
  }
  let next: SessionState = { ...state, languageSet: set };
  next = applyStatus(next, data.status);
  next = {
    ...next,
    source:
      typeof data.selectedSourceLanguage === 'string' ? data.selectedSourceLanguage : next.source,
    target:
      typeof data.selectedTargetLanguage === 'string' ? data.selectedTargetLanguage : next.target,
    glossaryOn: data.glossaryOn === true,
  };
  return viewReset(next);
}

function asSegment(value: unknown): RecognizedSegment | null {
  if (typeof value !== 'object' || value === null) {
    return null;
  }
  const r = value as Partial<Record<keyof RecognizedSegment, unknown>>;
  return {
    recognized: typeof r.recognized === 'string' ? r.recognized : '',
    translated: typeof r.translated === 'string' ? r.translated : '',
    isSegmented: r.isSegmented === true,
    startMs: typeof r.startMs === 'number' ? r.startMs : 0,
  };
}

/**
 * Partial results of one piece of speech rewrite the last line, its final result fixes it, the
 * next result opens a new line. An empty final result holds the place of the next line.
 */
export function addSegment(
  list: readonly SubtitleLine[],
  value: unknown,
  limit = MAX_SUBTITLES,
): readonly SubtitleLine[] {
  const r = asSegment(value);
  if (r === null) {
    return list;
  }
  const emptyFinal = r.isSegmented && r.recognized === '';
  if (list.length === 0) {
    return emptyFinal ? list : [{ ...r, id: 0 }];
  }
  const last = list[list.length - 1];
  const item = emptyFinal ? { ...r, isSegmented: false } : r;
  const next = last.isSegmented
    ? [...list, { ...item, id: last.id + 1 }]
    : [...list.slice(0, -1), { ...item, id: last.id }];
  return next.length > limit ? next.slice(next.length - limit) : next;
}

/** The integer at the start of the value's text form, as the site's error codes are read. */
export function errorCode(value: unknown): number | null {
  const code = Number.parseInt(String(value), 10);
  return Number.isNaN(code) ? null : code;
}

export type ErrorHandling = 'elsewhere' | 'failed' | 'temporary';

export function errorHandling(value: unknown): ErrorHandling {
  const code = errorCode(value);
  if (code === AUDIO_TRANSCRIPT_ERROR.USER_IS_IN_RECORDING) return 'elsewhere';
  if (
    code === AUDIO_TRANSCRIPT_ERROR.SPEECH_GW_RECOGNIZE_FAILED ||
    code === AUDIO_TRANSCRIPT_ERROR.RECORDING_PROCESS_ERROR
  ) {
    return 'failed';
  }
  return 'temporary';
}

export function applyError(state: SessionState, value: unknown): SessionState {
  const handling = errorHandling(value);
  if (handling === 'elsewhere') return withMessage(state, 'elsewhere');
  if (handling === 'failed') return withMessage(state, 'failed');
  return { ...state, error: value };
}

/** A held error puts the temporary-error view in place of the subtitles. */
export function errorHeld(error: unknown): boolean {
  return (typeof error === 'string' && error !== '') || (typeof error === 'number' && error !== 0);
}

/** Hover shows and hides the controls, except while the panel is held or no session runs. */
export function hoverApplies(status: PageStatus, panelPressed: boolean): boolean {
  return !panelPressed && status !== 'idle' && status !== 'stopped';
}

export const isTranslating = (status: PageStatus) =>
  status === 'translating' || status === 'paused';
