import { useEffect, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { Toast } from '../widgets/Toast';
import { checkForUpdate } from './native';

interface NetworkInformationLike extends EventTarget {
  readonly type?: string;
}

function connection(): NetworkInformationLike | undefined {
  return (navigator as Navigator & { connection?: NetworkInformationLike }).connection;
}

/** The browser's online flag, following the online and offline events and connection changes. */
export function useOnline(): boolean {
  const [online, setOnline] = useState(() => navigator.onLine);
  useEffect(() => {
    const update = () => setOnline(navigator.onLine);
    window.addEventListener('online', update);
    window.addEventListener('offline', update);
    connection()?.addEventListener('change', update);
    return () => {
      window.removeEventListener('online', update);
      window.removeEventListener('offline', update);
      connection()?.removeEventListener('change', update);
    };
  }, []);
  return online;
}

/**
 * Shows the network toast while the page is offline or the update server cannot be reached.
 * Reachability is probed with the updater's check whenever the online flag or the probe's
 * own outcome changes, so a first failure is followed by exactly one more probe.
 */
export function NetworkProvider({ children }: { children?: ReactNode }) {
  const { t } = useTranslation();
  const online = useOnline();
  const [probeFailed, setProbeFailed] = useState(false);
  const [toastShown, setToastShown] = useState(false);

  useEffect(() => {
    if (!online || probeFailed) {
      setToastShown(true);
    }
    if (!online) {
      return;
    }
    let current = true;
    checkForUpdate().then(
      () => current && setProbeFailed(false),
      () => current && setProbeFailed(true),
    );
    return () => {
      current = false;
    };
  }, [online, probeFailed]);

  return (
    <>
      {children}
      <Toast
        show={toastShown}
        text={t('error.ERROR_NETWORK')}
        iconName="offline"
        onClose={() => setToastShown(false)}
      />
    </>
  );
}
