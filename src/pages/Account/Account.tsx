import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Tooltip, type IconComponent } from '../../kit';
import * as filled from '../../kit/icons/filled';
import * as outline from '../../kit/icons/outline';
import { browserOpen, hideOwnWindow, writeStore } from '../../platform/commands';
import { anyOf, fromNative, fromSiteInMain } from '../../platform/eventSources';
import { applyTheme, isThemeChoice, THEME_KEY, type ThemeChoice } from '../../platform/theme';
import { useShellEvent } from '../../platform/useShellEvent';
import { emit } from '../../shell';
import './account.css';

export interface AccountData {
  web: string;
  name: string;
  email: string;
  theme: string;
  isNew: boolean;
}

interface ThemeData {
  theme?: unknown;
}

// The site answers a theme choice from main; native code may pass one on.
const THEME_SENDERS = anyOf(fromNative, fromSiteInMain);

interface Entry {
  text: string;
  icon: 'NewWindowIcon' | 'LogoutIcon';
  /** A page of the hosted site, opened in the browser. */
  path?: string;
  /** Or the choice the hosted site handles itself. */
  select?: 'support' | 'logout';
  dot?: boolean;
}

const ENTRIES: Entry[] = [
  {
    text: 'desktop.DESKTOP_ACCOUNT_MANAGEMENT',
    icon: 'NewWindowIcon',
    path: '/management/account',
  },
  { text: 'common.MANAGE_TRANSLATE', icon: 'NewWindowIcon', path: '/management/translation' },
  { text: 'common.FOOTER_NOTICE', icon: 'NewWindowIcon', path: '/notice', dot: true },
  { text: 'common.SERVICE_CENTER', icon: 'NewWindowIcon', select: 'support' },
  { text: 'common.LOGOUT', icon: 'LogoutIcon', select: 'logout' },
];

const THEMES: {
  theme: ThemeChoice;
  icon: 'LightmodeIcon' | 'DarkmodeIcon' | 'DesktopIcon';
  tip: string;
  placement?: 'top-right';
}[] = [
  { theme: 'light', icon: 'LightmodeIcon', tip: 'common.THEME_LIGHT' },
  { theme: 'dark', icon: 'DarkmodeIcon', tip: 'common.THEME_DARK' },
  { theme: 'system', icon: 'DesktopIcon', tip: 'common.THEME_SYSTEM', placement: 'top-right' },
];

async function keepTheme(theme: ThemeChoice) {
  // Every window follows through the native side; the choice is kept without waiting for it.
  void applyTheme(theme).catch(() => {});
  await writeStore(THEME_KEY, theme);
}

export function Account() {
  const { t } = useTranslation();
  const [data, setData] = useState<AccountData | null>(null);
  const [theme, setTheme] = useState<string | null>(null);

  useShellEvent<AccountData>(
    'onAccountData',
    (payload) => {
      setData(payload);
      setTheme(payload.theme);
    },
    fromNative,
  );

  useShellEvent<ThemeData | null>(
    'onThemeChanged',
    (payload) => {
      const next = payload?.theme;
      if (!isThemeChoice(next)) {
        return;
      }
      setTheme(next);
      void keepTheme(next).catch(() => {});
    },
    THEME_SENDERS,
  );

  async function choose(entry: Entry) {
    if (entry.path !== undefined) {
      await browserOpen(`${data?.web ?? ''}${entry.path}`);
    } else {
      await emit('onAccountMenuSelect', { type: entry.select });
    }
    await hideOwnWindow();
  }

  return (
    <section className="account" aria-label="Account" data-page="Account">
      <div className="account__user">
        <p className="account__name">{data?.name}</p>
        <p className="account__email">{data?.email}</p>
      </div>
      <ul className="account__menu">
        {ENTRIES.map((entry) => {
          const Icon = outline[entry.icon];
          return (
            <li key={entry.text}>
              <button
                type="button"
                className="account__entry"
                onClick={() => void choose(entry).catch(() => {})}
              >
                <span className="account__entry-text">
                  {t(entry.text)}
                  {entry.dot && data?.isNew === true && (
                    <span className="account__new" data-testid="notice-new" />
                  )}
                </span>
                <Icon size="sm" />
              </button>
            </li>
          );
        })}
      </ul>
      <footer className="account__footer">
        <span className="account__theme-label">{t('common.THEME_SETTING')}</span>
        <div className="account__themes">
          {THEMES.map(({ theme: value, icon, tip, placement }) => {
            const active = theme === value;
            const Icon: IconComponent = (active ? filled : outline)[icon];
            return (
              <Tooltip key={value} label={t(tip)} placement={placement}>
                <button
                  type="button"
                  className={active ? 'account__theme account__theme--active' : 'account__theme'}
                  aria-label={t(tip)}
                  aria-pressed={active}
                  onClick={() => void emit('onThemeSelect', { theme: value }).catch(() => {})}
                >
                  <Icon size="sm" />
                </button>
              </Tooltip>
            );
          })}
        </div>
      </footer>
    </section>
  );
}
