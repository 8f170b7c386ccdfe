/**
 * The application commands the pages call, each under one name. Every failure is a
 * ShellError from the page API.
 */
import { APP_COMMAND, APP_STORAGE_NAME } from '../constants';
import { invoke, invokePlugin } from '../shell';
import { Store } from '../shell/store';

/** Families that take the Windows variants of the pages: the native side maps them on Linux. */
export const WINDOWS_VARIANT_FAMILIES: readonly string[] = ['windows', 'linux'];

export async function checkAutostart(): Promise<boolean> {
  return (await invoke<boolean>('check_autostart')) === true;
}

export async function changeAutostart(open: boolean): Promise<void> {
  await invoke('change_autostart', { open });
}

export async function openSystemSettings(page: 'StartupApps'): Promise<void> {
  await invoke('open_system_settings', { page });
}

export async function securityAccessibilityOpen(): Promise<void> {
  await invoke('security_accessibility_open');
}

export async function securityScreenRecordingOpen(): Promise<void> {
  await invoke('security_screen_recording_open');
}

export async function securityMicrophoneOpen(): Promise<void> {
  await invoke('security_microphone_open');
}

/** Hands the chosen entry of the website-language list to the site; the list closes itself. */
export async function websiteTranslationLanguageSelect(selected: unknown): Promise<void> {
  await invoke('website_translation_language_select', { selected });
}

export async function sendLogClick(area: string): Promise<void> {
  await invoke('send_log_click', { area });
}

export async function runInBackground(): Promise<void> {
  await invoke(APP_COMMAND.BACKGROUND);
}

export async function terminate(): Promise<void> {
  await invoke(APP_COMMAND.TERMINATE);
}

export async function settingOpen(section: string): Promise<void> {
  await invoke(APP_COMMAND.SETTING_OPEN, { section });
}

export async function autostartAlertClose(): Promise<void> {
  await invoke(APP_COMMAND.AUTOSTART_ALERT_CLOSE);
}

/** Opens an address of the hosted site in the default browser. */
export async function browserOpen(url: string): Promise<void> {
  await invoke('browser_open', { url });
}

/** Opens an address with the desktop's default handler, through the shell plugin. */
export async function shellOpen(path: string): Promise<void> {
  await invokePlugin('shell', 'open', { path });
}

/** Hides the window this page runs in; it keeps its page and state. */
export async function hideOwnWindow(): Promise<void> {
  await invokePlugin('window', 'hide', {});
}

/** A text value of the settings store, or undefined when the key is absent or not a text. */
export async function readStoreString(key: string): Promise<string | undefined> {
  const store = await Store.load(APP_STORAGE_NAME);
  return store.getString(key);
}

/** Sets one key and saves the store at once, so the native side reads it next. */
export async function writeStore(key: string, value: string): Promise<void> {
  const store = await Store.load(APP_STORAGE_NAME);
  await store.set(key, value);
  await store.save();
}
