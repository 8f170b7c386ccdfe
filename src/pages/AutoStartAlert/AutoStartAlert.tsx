import { Trans, useTranslation } from 'react-i18next';
import { Button } from '../../kit';
import {
  autostartAlertClose,
  changeAutostart,
  sendLogClick,
  settingOpen,
  terminate,
} from '../../platform/commands';
import { Logo } from '../../widgets/Logo';
import '../QuitAlert/alert.css';

export function AutoStartAlert() {
  const { t } = useTranslation();

  // Whatever the system answers, the settings section shows the real state afterwards.
  async function turnOn() {
    await sendLogClick('pop.autolaunchrun');
    try {
      await changeAutostart(true);
    } catch {
      // The native side reports the failure.
    }
    void settingOpen('autoStart').catch(() => {});
    void autostartAlertClose().catch(() => {});
  }

  async function exit() {
    await sendLogClick('pop.autolaunchclose');
    void terminate().catch(() => {});
  }

  return (
    <section className="alert" aria-label="AutoStartAlert" data-page="AutoStartAlert">
      <Logo />
      <h1 className="alert__heading">{t('desktop.DESKTOP_ALERT_LAUNCH')}</h1>
      <p className="alert__text">
        <Trans i18nKey="desktop.DESKTOP_ALERT_LAUNCH_GUIDE" />
      </p>
      <footer className="alert__footer">
        <Button variant="filled" size="lg" onClick={() => void turnOn().catch(() => {})}>
          {t('desktop.DESKTOP_LAUNCH_RUN')}
        </Button>
        <Button variant="outlined" size="lg" onClick={() => void exit().catch(() => {})}>
          {t('desktop.DESKTOP_LAUNCH_CLOSE')}
        </Button>
      </footer>
    </section>
  );
}
