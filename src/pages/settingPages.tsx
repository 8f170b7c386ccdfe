import type { ComponentType } from 'react';
import { Account } from './Account/Account';
import { AutoStartAlert } from './AutoStartAlert/AutoStartAlert';
import { Error } from './Error/Error';
import { QuitAlert } from './QuitAlert/QuitAlert';
import { Setting } from './Setting/Setting';
import { ShortCutAuth } from './ShortCutAuth/ShortCutAuth';

/** The settings, exit, account, error and shortcut-guide pages, by page name. */
export const SETTING_PAGES: Record<string, ComponentType> = {
  Account,
  QuitAlert,
  AutoStartAlert,
  Setting,
  Error,
  ShortCutAuth,
};
