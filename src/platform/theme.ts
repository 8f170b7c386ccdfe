import { APP_STORAGE_NAME } from '../constants';
import { Store } from '../shell/store';
import { osFamily, setWindowTheme, updateTheme, windowTheme, type WindowTheme } from './native';

/** Store key of the theme the user chose: "light", "dark" or "system". */
export const THEME_KEY = 'theme';

export type ThemeChoice = 'light' | 'dark' | 'system';

/** Whether `value` is one of the choices the store keeps. */
export function isThemeChoice(value: unknown): value is ThemeChoice {
  return value === 'light' || value === 'dark' || value === 'system';
}

/**
 * Families whose windows get their theme from update_theme alone: on Windows and on Linux
 * the native side applies it to every window itself.
 */
const NO_WINDOW_THEME_FAMILIES: readonly string[] = ['windows', 'linux'];

async function storedTheme(): Promise<string | undefined> {
  try {
    const store = await Store.load(APP_STORAGE_NAME);
    return await store.getString(THEME_KEY);
  } catch {
    return undefined;
  }
}

async function currentWindowTheme(): Promise<WindowTheme | null> {
  try {
    return await windowTheme();
  } catch {
    return null;
  }
}

const asWindowTheme = (theme: string | null): WindowTheme | null =>
  theme === 'light' || theme === 'dark' ? theme : null;

/**
 * Hands the page's theme to the native side, once per page load: the stored choice, or the
 * window's own theme when there is none or it says "system". An unreadable store or window
 * sends what there is, possibly nothing, which the native side takes as "follow the system".
 */
export async function handOverTheme(): Promise<void> {
  const stored = await storedTheme();
  const theme =
    stored === undefined || stored === null || stored === 'system'
      ? await currentWindowTheme()
      : stored;
  await applyTheme(theme);
}

/**
 * Sends `theme` to the native side, which themes every window; where it does not, this page
 * sets its own window too. Null or "system" follows the system.
 */
export async function applyTheme(theme: string | null): Promise<void> {
  await updateTheme(theme);
  const family = await osFamily();
  if (family !== null && !NO_WINDOW_THEME_FAMILIES.includes(family)) {
    await setWindowTheme(asWindowTheme(theme));
  }
}
