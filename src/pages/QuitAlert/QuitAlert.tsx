import { useState, type ChangeEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { APP_QUIT_TYPE, APP_STORAGE } from '../../constants';
import { Button, Checkbox } from '../../kit';
import {
  readStoreString,
  runInBackground,
  sendLogClick,
  terminate,
  writeStore,
} from '../../platform/commands';
import { useOnFocus } from '../../platform/useOnFocus';
import { Logo } from '../../widgets/Logo';
import './alert.css';

export function QuitAlert() {
  const { t } = useTranslation();
  const [ticked, setTicked] = useState(false);
  const [boxShown, setBoxShown] = useState(true);

  // With "background" stored this dialog only comes from the menus, where remembering the
  // choice would change nothing.
  useOnFocus(() => {
    setTicked(false);
    setBoxShown(true);
    readStoreString(APP_STORAGE.QUIT_TYPE).then(
      (stored) => stored === APP_QUIT_TYPE.BACKGROUND && setBoxShown(false),
      () => {},
    );
  });

  async function keepRunning() {
    if (ticked) {
      await writeStore(APP_STORAGE.QUIT_TYPE, APP_QUIT_TYPE.BACKGROUND);
    }
    await sendLogClick('mau.finishback');
    void runInBackground().catch(() => {});
  }

  async function exit() {
    if (ticked) {
      await writeStore(APP_STORAGE.QUIT_TYPE, APP_QUIT_TYPE.TERMINATE);
    }
    await sendLogClick('mau.finishclose');
    void terminate().catch(() => {});
  }

  // Ticking alone stores nothing: the choice is stored with the button pressed.
  function toggle(event: ChangeEvent<HTMLInputElement>) {
    const now = event.target.checked;
    setTicked(now);
    if (now) {
      void sendLogClick('mau.finishaskback').catch(() => {});
    } else {
      void writeStore(APP_STORAGE.QUIT_TYPE, APP_QUIT_TYPE.ANSWER).catch(() => {});
    }
  }

  return (
    <section className="alert" aria-label="QuitAlert" data-page="QuitAlert">
      <Logo />
      <h1 className="alert__heading">{t('desktop.DESKTOP_ALERT_RUN_BACKGROUND')}</h1>
      <p className="alert__text">{t('desktop.DESKTOP_SHORTCUT')}</p>
      <footer className="alert__footer">
        {boxShown && (
          <Checkbox
            id="noDisplay"
            label={t('desktop.DESKTOP_DONT_SHOW_AGAIN')}
            checked={ticked}
            onChange={toggle}
          />
        )}
        <Button variant="filled" size="sm" onClick={() => void keepRunning().catch(() => {})}>
          {t('desktop.DESKTOP_RUN_BACKGROUND')}
        </Button>
        <Button variant="outlined" size="sm" onClick={() => void exit().catch(() => {})}>
          {t('desktop.DESKTOP_EXIT')}
        </Button>
      </footer>
    </section>
  );
}
