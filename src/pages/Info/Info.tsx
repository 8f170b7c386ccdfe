import { useCallback, useEffect, useRef, useState } from 'react';
import { Trans, useTranslation } from 'react-i18next';
import { Button } from '../../kit/Button';
import { osFamily } from '../../platform/native';
import { sendLogClick, WINDOWS_VARIANT_FAMILIES } from '../../platform/commands';
import { appVersion, setClosable } from '../../platform/pageWindow';
import {
  checkForUpdate,
  installAndRestart,
  NO_PROGRESS,
  type InstallProgress,
} from '../../platform/updater';
import { useOnFocus } from '../../platform/useOnFocus';
import { fromNative } from '../../platform/eventSources';
import { useShellEvent } from '../../platform/useShellEvent';
import { invoke } from '../../shell';
import { Logo } from '../../widgets/Logo';
import { ProgressBar } from '../../widgets/ProgressBar';
import './Info.css';

/** The notices page that goes with the system: Linux takes the same one as Windows. */
function licenseOs(family: string | null): 'win' | 'mac' {
  return family !== null && WINDOWS_VARIANT_FAMILIES.includes(family) ? 'win' : 'mac';
}

function logClick(area: string): Promise<void> {
  // A lost click-log entry must not stop what the user asked for.
  return sendLogClick(area).catch(() => {});
}

function OfflinePicture() {
  return (
    <div className="info-offline" role="img" aria-hidden="true">
      <svg width="32" height="32" viewBox="0 0 24 24" fill="none" stroke="currentColor">
        <path
          d="M7 18h10.5a4 4 0 0 0 .6-7.95A6 6 0 0 0 6.3 9.1 4.5 4.5 0 0 0 7 18z"
          strokeWidth="1.6"
          strokeLinejoin="round"
        />
        <path d="M4 4l16 16" strokeWidth="1.6" strokeLinecap="round" />
      </svg>
    </div>
  );
}

export function Info() {
  const { t } = useTranslation();
  const [version, setVersion] = useState('');
  const [updateNeeded, setUpdateNeeded] = useState(false);
  const [installing, setInstalling] = useState(false);
  const [failed, setFailed] = useState(true);
  const [updateStarted, setUpdateStarted] = useState(false);
  const [progress, setProgress] = useState<InstallProgress>(NO_PROGRESS);
  const family = useRef<string | null>(null);

  const refresh = useCallback(async () => {
    try {
      setVersion(await appVersion());
      setFailed(false);
      if (await checkForUpdate()) {
        setUpdateNeeded(true);
      }
    } catch {
      setFailed(true);
    }
  }, []);

  useEffect(() => {
    osFamily().then(
      (f) => {
        family.current = f;
      },
      () => {},
    );
  }, []);
  useShellEvent('onUpdating', () => setUpdateStarted(true), fromNative);
  useOnFocus(() => void refresh());

  const update = async () => {
    await logClick('mau.versionupdate');
    let started = false;
    try {
      setFailed(false);
      const found = await checkForUpdate();
      if (!found) {
        return;
      }
      await setClosable(false);
      started = true;
      setInstalling(true);
      await installAndRestart(found, setProgress);
    } catch {
      setFailed(true);
      if (started) {
        // Back to a window the user can close, with Retry and Cancel Update on offer.
        setInstalling(false);
        setUpdateStarted(false);
        setClosable(true).catch(() => {});
      }
    }
  };

  const openHistory = async () => {
    await logClick('mau.versionview');
    invoke('update_history_open').catch(() => {});
  };

  const openLicenses = () => {
    invoke('license_open', { os: licenseOs(family.current) }).catch(() => {});
  };

  let view;
  if (installing && !failed) {
    view = (
      <div className="info-progress">
        <p className="info-progress__percent">{`${progress.percent}%`}</p>
        <div className="info-progress__bar">
          <ProgressBar value={progress.value} max={progress.max} />
        </div>
        <p className="info-progress__text">
          <Trans
            i18nKey="desktop.DESKTOP_UPDATING"
            components={[<span key="title" className="info-progress__title" />]}
          />
        </p>
      </div>
    );
  } else if (!installing && failed) {
    view = (
      <div className="info-error">
        <OfflinePicture />
        <h1>{t('desktop.DESKTOP_NETWORK_ERROR_1')}</h1>
        <p>{t('desktop.DESKTOP_NETWORK_ERROR_2')}</p>
        {updateNeeded && (
          <div className="info-error__buttons">
            <Button size="md" onClick={() => setFailed(false)}>
              {t('desktop.DESKTOP_CANCEL_UPDATE')}
            </Button>
            <Button variant="ghost" size="md" onClick={() => void update()}>
              {t('desktop.DESKTOP_RETRY')}
            </Button>
          </div>
        )}
      </div>
    );
  } else {
    view = (
      <div className="info-view">
        <Logo />
        <h1>{`v. ${version}`}</h1>
        <p>{t(updateNeeded ? 'desktop.DESKTOP_NEED_UPDATE' : 'desktop.DESKTOP_UP_TO_DATE')}</p>
        <div className="info-links">
          <button type="button" onClick={() => void openHistory()}>
            {t('desktop.DESKTOP_UPDATE_HISTORY')}
          </button>
          <span className="info-links__bar" aria-hidden="true" />
          <button type="button" onClick={openLicenses}>
            {t('desktop.DESKTOP_LICENSES')}
          </button>
        </div>
        <div className="info-footer">
          {updateNeeded ? (
            <Button
              variant="filled"
              tone="system"
              size="sm"
              width="full"
              disabled={updateStarted}
              onClick={() => void update()}
            >
              {t('desktop.DESKTOP_UPDATE')}
            </Button>
          ) : (
            <Button
              variant="filled"
              size="sm"
              width="full"
              onClick={() => void invoke('info_close').catch(() => {})}
            >
              {t('common.OK')}
            </Button>
          )}
        </div>
      </div>
    );
  }
  return (
    <section className="info-page" aria-label="Info" data-page="Info">
      {view}
    </section>
  );
}
