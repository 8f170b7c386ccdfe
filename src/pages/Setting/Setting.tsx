import { useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { APP_QUIT_TYPE, APP_STORAGE } from '../../constants';
import {
  changeAutostart,
  checkAutostart,
  readStoreString,
  sendLogClick,
  WINDOWS_VARIANT_FAMILIES,
  writeStore,
} from '../../platform/commands';
import { osFamily } from '../../platform/native';
import { useOnFocus } from '../../platform/useOnFocus';
import { fromNative } from '../../platform/eventSources';
import { useShellEvent } from '../../platform/useShellEvent';
import { Collapse } from '../../widgets/Collapse';
import { AppAutoStart } from './AppAutoStart';
import { AppBackground } from './AppBackground';
import { AppExit } from './AppExit';
import type { OnOff } from './onOff';
import './setting.css';

const SECTIONS = ['autoStart', 'globalShortCut', 'quitType'] as const;

export type Section = (typeof SECTIONS)[number];

type Values = Record<Section, string>;

const START_VALUES: Values = {
  autoStart: 'disabled',
  quitType: APP_QUIT_TYPE.ANSWER,
  globalShortCut: 'enabled',
};

const CLOSED: Record<Section, boolean> = {
  autoStart: false,
  globalShortCut: false,
  quitType: false,
};

/** Click-log codes of each choice. */
const AUTO_START_CLICKS: Record<OnOff, string> = {
  enabled: 'mau.setautolaunch',
  disabled: 'mau.setmannuallaunch',
};

const SHORTCUT_CLICKS: Record<OnOff, string> = {
  enabled: 'mau.setshortcuton',
  disabled: 'mau.setshortcutoff',
};

function quitTypeClick(value: string): string {
  if (value === APP_QUIT_TYPE.ANSWER) return 'mau.setaskback';
  if (value === APP_QUIT_TYPE.BACKGROUND) return 'mau.setfinback';
  return 'mau.setfinfinish';
}

const isSection = (name: unknown): name is Section =>
  typeof name === 'string' && (SECTIONS as readonly string[]).includes(name);

export function Setting() {
  const { t } = useTranslation();
  const [values, setValues] = useState<Values>(START_VALUES);
  const [open, setOpen] = useState(CLOSED);
  const [isWindows, setIsWindows] = useState(false);

  const show = (section: Section, value: string) =>
    setValues((current) => ({ ...current, [section]: value }));

  // Start at logon comes from the system each time; the other two from the store, where an
  // absent key leaves what is shown. A failed store read ends the read there.
  async function readValues() {
    let autoStart = false;
    try {
      autoStart = await checkAutostart();
    } catch {
      // Unknown counts as off.
    }
    show('autoStart', autoStart ? 'enabled' : 'disabled');
    for (const [section, key] of [
      ['quitType', APP_STORAGE.QUIT_TYPE],
      ['globalShortCut', APP_STORAGE.GLOBAL_SHORTCUT],
    ] as const) {
      const stored = await readStoreString(key);
      if (stored !== undefined && stored !== '') {
        show(section, stored);
      }
    }
  }

  const refresh = () => void readValues().catch(() => {});

  useOnFocus(() => {
    refresh();
    osFamily().then(
      (family) => setIsWindows(family !== null && WINDOWS_VARIANT_FAMILIES.includes(family)),
      () => {},
    );
  });

  useShellEvent<unknown>(
    'onSettingOpenSection',
    (section) => {
      if (isSection(section)) {
        setOpen((current) => ({ ...current, [section]: true }));
      }
    },
    fromNative,
  );

  async function chooseAutoStart(value: OnOff) {
    await sendLogClick(AUTO_START_CLICKS[value]);
    try {
      await changeAutostart(value === 'enabled');
    } catch {
      // The native side reports it; the read below shows what the system now says.
    }
    await readValues();
  }

  async function chooseShortcut(value: OnOff) {
    show('globalShortCut', value);
    await sendLogClick(SHORTCUT_CLICKS[value]);
    await writeStore(APP_STORAGE.GLOBAL_SHORTCUT, value);
  }

  async function chooseQuitType(value: string) {
    show('quitType', value);
    await sendLogClick(quitTypeClick(value));
    await writeStore(APP_STORAGE.QUIT_TYPE, value);
  }

  const section = (name: Section, title: string, content: ReactNode) => (
    <Collapse
      isOpen={open[name]}
      onOpenChange={(isOpen) => setOpen((current) => ({ ...current, [name]: isOpen }))}
    >
      <Collapse.Title text={t(title)} />
      <Collapse.Content>{content}</Collapse.Content>
    </Collapse>
  );

  return (
    <section className="setting" aria-label="Setting" data-page="Setting">
      <h1 className="setting__heading">{t('desktop.DESKTOP_SETTINGS')}</h1>
      <div className="setting__sections">
        {section(
          'autoStart',
          'desktop.DESKTOP_SETTING_LAUNCH',
          <AppAutoStart
            value={values.autoStart}
            isWindows={isWindows}
            onChange={(v) => void chooseAutoStart(v).catch(() => {})}
          />,
        )}
        {section(
          'globalShortCut',
          'desktop.DESKTOP_RUN_APP_BACKGROUND_1',
          <AppBackground
            value={values.globalShortCut}
            isWindows={isWindows}
            onChange={(v) => void chooseShortcut(v).catch(() => {})}
          />,
        )}
        {section(
          'quitType',
          'desktop.DESKTOP_EXIT_APP',
          <AppExit
            value={values.quitType}
            onChange={(v) => void chooseQuitType(v).catch(() => {})}
          />,
        )}
      </div>
    </section>
  );
}
