import { name, version } from '../package.json';

/** Command names the pages send over the shell's command channel. */
export const APP_COMMAND = {
  BACKGROUND: 'background',
  TERMINATE: 'terminate',
  SETTING_OPEN: 'setting_open',
  AUTOSTART_ALERT_CLOSE: 'autostart_alert_close',
} as const;

/** Values of the store key `quitType`. */
export const APP_QUIT_TYPE = {
  ANSWER: 'answer',
  BACKGROUND: 'background',
  TERMINATE: 'terminate',
} as const;

export type AppQuitType = (typeof APP_QUIT_TYPE)[keyof typeof APP_QUIT_TYPE];

/** Keys of the settings store. */
export const APP_STORAGE = {
  GLOBAL_SHORTCUT: 'globalShortCut',
  QUIT_TYPE: 'quitType',
  REALTIME_TRANSLATOR_VIEW_TYPE: 'realtimeTranslatorViewType',
  REALTIME_TRANSLATOR_TEXT_SIZE: 'realtimeTranslatorTextSize',
  REALTIME_TRANSLATOR_TRANSPARENT_LEVEL: 'realtimeTranslatorTransparentLevel',
} as const;

/** The settings-store file the native side keeps. */
export const APP_STORAGE_NAME = 'zarevo-plus-store.bin';

export const SUPPORTED_LOCALES = ['ko', 'en', 'ja', 'cn', 'tw', 'vi', 'id'] as const;

export type Locale = (typeof SUPPORTED_LOCALES)[number];

export const DEFAULT_LOCALE: Locale = 'ko';

/** Period of the welcome page's reachability probe, in milliseconds. */
export const CHECK_NETWORK_INTERVAL = 3000;

/** Named imports keep the rest of package.json out of the bundle. */
export const packageJson = { name, version } as const;

/** The service's notice site; the two notice paths below are fixed. */
export const NOTICE_ORIGIN = 'https://notice.zarevo.com';

/** The help notice about the system permissions the copy shortcut and the captures need. */
export const PERMISSION_NOTICE_URL = {
  KO: `${NOTICE_ORIGIN}/notices/direriviza/31128`,
  EN: `${NOTICE_ORIGIN}/notices/direriviza/31129`,
} as const;
