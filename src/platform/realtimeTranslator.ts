/**
 * The real-time translator's commands and event names, shared by its three pages: the
 * subtitle window, its language list and its settings panel. Every failure is a ShellError.
 */
import { APP_STORAGE_NAME } from '../constants';
import { emit, invoke } from '../shell';
import { Store, type StoreValue } from '../shell/store';

/** Events the three pages receive, and the one the subtitle page sends. */
export const RT_EVENT = {
  INIT_DATA: 'onRealtimeTranslatorInitData',
  SETTINGS_SELECT: 'onRealtimeTranslatorSettingsSelect',
  SETTINGS_DATA: 'onRealtimeTranslatorSettingsData',
  LANGUAGE_DATA: 'onRealtimeTranslatorLanguageData',
  LANGUAGE_SELECT: 'onRealtimeTranslatorLanguageSelect',
  MOUSE_ENTER: 'onMouseEnterRealtimeTranslator',
  MOUSE_LEAVE: 'onMouseLeaveRealtimeTranslator',
  STATUS_CHANGED: 'onAudioTranscriptStatusChanged',
  CONFIG_CHANGED: 'onAudioTranscriptConfigChanged',
  RECOGNIZED: 'onAudioTranscriptRecognized',
  AUDIO_DATA: 'onAudioTranscriptAudioData',
  DISPLAY_TIME: 'onAudioTranscriptDisplayTime',
  ERROR: 'onAudioTranscriptError',
  COMMAND: 'onAudioTranscriptCommand',
  /** The shell's notice that the page's own window has moved. */
  WINDOW_MOVED: 'window://moved',
} as const;

export type ViewType = 'all' | 'trans';
export type TextSize = 'xs' | 'sm' | 'md' | 'lg' | 'xl';

export interface LanguageItem {
  id: string;
  label: string;
}

export interface AudioTranscriptConfig {
  sourceLanguage: string;
  targetLanguage: string;
  glossaryOn: boolean;
}

export type AudioTranscriptCommand =
  | { command: 'pause' | 'resume' | 'stop' }
  | { command: 'changed-languages'; options: AudioTranscriptConfig };

/** Broadcast to every window; the site in main runs the session and acts on it. */
export async function sendSessionCommand(command: AudioTranscriptCommand): Promise<void> {
  await emit(RT_EVENT.COMMAND, command);
}

export async function hideRealtimeTranslator(isTranslating: boolean): Promise<void> {
  await invoke('hide_realtime_translator', { isTranslating });
}

export async function realtimeTranslatorHistory(): Promise<void> {
  await invoke('realtime_translator_history');
}

export async function showMain(): Promise<void> {
  await invoke('show_main');
}

export async function settingsOpen(): Promise<void> {
  await invoke('realtime_translator_settings_open');
}

export async function settingsClose(): Promise<void> {
  await invoke('realtime_translator_settings_close');
}

export async function settingsSelect(viewType: string, textSize: string): Promise<void> {
  await invoke('realtime_translator_settings_select', { viewType, textSize });
}

/** Shows the list window for one side, or hides it when it is showing. */
export async function languageOpen(
  title: string,
  items: readonly LanguageItem[],
  selected: string,
): Promise<void> {
  const list = items.map(({ id, label }) => ({ id, label }));
  await invoke('realtime_translator_language_open', {
    title,
    items: JSON.stringify(list),
    selected,
  });
}

export async function languageSelect(selected: string): Promise<void> {
  await invoke('realtime_translator_language_select', { selected });
}

export async function languageClose(): Promise<void> {
  await invoke('realtime_translator_language_close');
}

/** A stored value, or undefined when the key is absent or holds an empty one (0, false, ""). */
export async function readStoreSetting(store: Store, key: string): Promise<StoreValue | undefined> {
  const value = await store.get(key);
  return value === undefined || value === null || value === '' || value === false || value === 0
    ? undefined
    : value;
}

/** A stored text that is not empty; other values count as absent. */
export async function readStoreText(store: Store, key: string): Promise<string | undefined> {
  const value = await readStoreSetting(store, key);
  return typeof value === 'string' ? value : undefined;
}

export function openStore(): Promise<Store> {
  return Store.load(APP_STORAGE_NAME);
}

/** Sets one key and saves the file, each step after the one before. */
export async function writeStoreSetting(key: string, value: StoreValue): Promise<void> {
  const store = await openStore();
  await store.set(key, value);
  await store.save();
}
