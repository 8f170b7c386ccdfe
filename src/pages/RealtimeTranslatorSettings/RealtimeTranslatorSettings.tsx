import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { APP_STORAGE } from '../../constants';
import { sendLogClick, WINDOWS_VARIANT_FAMILIES } from '../../platform/commands';
import { dragRegion } from '../../platform/dragRegion';
import { fromNative } from '../../platform/eventSources';
import { osFamily } from '../../platform/native';
import {
  openStore,
  readStoreText,
  RT_EVENT,
  settingsClose,
  settingsSelect,
  writeStoreSetting,
} from '../../platform/realtimeTranslator';
import { useAppIcon } from '../../platform/useAppIcon';
import { useOnFocus } from '../../platform/useOnFocus';
import { useShellEvent } from '../../platform/useShellEvent';
import './realtime-translator-settings.css';

interface Option {
  value: string;
  text: string;
  click: string;
}

/** The view modes and text sizes, in the order of their lists, with their click-log codes. */
export const VIEW_MODES: readonly Option[] = [
  { value: 'trans', text: 'desktop.DESKTOP_VOICE_TRANSVIEW', click: 'sbtm.setviewtrs' },
  { value: 'all', text: 'desktop.DESKTOP_VOICE_ORI_TRANSVIEW', click: 'sbtm.setviewsrtrs' },
];

export const TEXT_SIZES: readonly Option[] = [
  { value: 'xs', text: 'desktop.DESKTOP_VOICE_VIEW_ST', click: 'sbtm.settxtsizemin' },
  { value: 'sm', text: 'desktop.DESKTOP_VOICE_VIEW_S', click: 'sbtm.settxtsizesm' },
  { value: 'md', text: 'desktop.DESKTOP_VOICE_VIEW_M', click: 'sbtm.settxtsizem' },
  { value: 'lg', text: 'desktop.DESKTOP_VOICE_VIEW_L', click: 'sbtm.settxtsizel' },
  { value: 'xl', text: 'desktop.DESKTOP_VOICE_VIEW_LT', click: 'sbtm.settxtsizemax' },
];

type Screen = 'menu' | 'viewMode' | 'textSize';

const quiet = (run: Promise<unknown>) => void run.catch(() => {});

export function RealtimeTranslatorSettings() {
  const { t } = useTranslation();
  const { appIcon } = useAppIcon();
  const [isWindows, setIsWindows] = useState(false);
  const [viewType, setViewType] = useState('all');
  const [textSize, setTextSize] = useState('md');
  const [screen, setScreen] = useState<Screen>('menu');

  // Each opening sends the panel back to its top menu.
  useShellEvent<unknown>(RT_EVENT.SETTINGS_DATA, () => setScreen('menu'), fromNative);

  async function readStored() {
    const store = await openStore();
    const view = await readStoreText(store, APP_STORAGE.REALTIME_TRANSLATOR_VIEW_TYPE);
    if (view !== undefined) setViewType(view);
    const size = await readStoreText(store, APP_STORAGE.REALTIME_TRANSLATOR_TEXT_SIZE);
    if (size !== undefined) setTextSize(size);
  }

  useOnFocus(() => quiet(readStored()));

  useEffect(() => {
    osFamily().then(
      (family) => setIsWindows(family !== null && WINDOWS_VARIANT_FAMILIES.includes(family)),
      () => {},
    );
  }, []);

  // The store comes first: a choice that could not be kept reaches neither the subtitle
  // window nor the click log.
  async function chooseViewMode(option: Option) {
    setViewType(option.value);
    await writeStoreSetting(APP_STORAGE.REALTIME_TRANSLATOR_VIEW_TYPE, option.value);
    quiet(settingsSelect(option.value, textSize));
    quiet(sendLogClick(option.click));
    setScreen('menu');
  }

  async function chooseTextSize(option: Option) {
    setTextSize(option.value);
    await writeStoreSetting(APP_STORAGE.REALTIME_TRANSLATOR_TEXT_SIZE, option.value);
    quiet(settingsSelect(viewType, option.value));
    quiet(sendLogClick(option.click));
  }

  const labelOf = (options: readonly Option[], value: string) => {
    const found = options.find((o) => o.value === value);
    return found ? t(found.text) : '';
  };

  function list(
    title: string,
    options: readonly Option[],
    current: string,
    choose: typeof chooseViewMode,
  ) {
    return (
      <>
        <div className="header">
          <a className="header-title back" onClick={() => setScreen('menu')}>
            {t(title)}
          </a>
        </div>
        <ul className="content">
          {options.map((option) => {
            const marked = option.value === current;
            return (
              <li key={option.value} className="content-item" onClick={() => quiet(choose(option))}>
                <span className={marked ? 'content-item-button active' : 'content-item-button'}>
                  {t(option.text)}
                </span>
                {marked && <span className="check-icon" />}
              </li>
            );
          })}
        </ul>
      </>
    );
  }

  return (
    <section
      className="realtime-translator-settings"
      aria-label="RealtimeTranslatorSettings"
      data-page="RealtimeTranslatorSettings"
    >
      <div className="title-bar" {...dragRegion}>
        {isWindows && (
          <>
            <div className="title-bar-icon">{appIcon}</div>
            <a
              className="title-bar-close"
              aria-label="close"
              onClick={() => quiet(settingsClose())}
            />
          </>
        )}
      </div>
      {screen === 'menu' && (
        <>
          <div className="header">
            <p className="header-title">{t('desktop.DESKTOP_VOICE_TRANS_SETTING')}</p>
          </div>
          <ul className="content">
            {(
              [
                ['viewMode', 'desktop.DESKTOP_VOICE_VIEWMODE', labelOf(VIEW_MODES, viewType)],
                ['textSize', 'desktop.DESKTOP_VOICE_SETTING_TEXT', labelOf(TEXT_SIZES, textSize)],
              ] as const
            ).map(([target, label, value]) => (
              <li key={target} className="content-item" onClick={() => setScreen(target)}>
                <span className="content-item-label">{t(label)}</span>
                <a className="content-item-value">
                  <span className="content-item-value-text">{value}</span>
                </a>
              </li>
            ))}
          </ul>
        </>
      )}
      {screen === 'viewMode' &&
        list('desktop.DESKTOP_VOICE_VIEWMODE', VIEW_MODES, viewType, chooseViewMode)}
      {screen === 'textSize' &&
        list('desktop.DESKTOP_VOICE_SETTING_TEXT', TEXT_SIZES, textSize, chooseTextSize)}
    </section>
  );
}
