import { useCallback, useEffect, useRef, useState } from 'react';
import { CHECK_NETWORK_INTERVAL } from '../../constants';
import { fromNative, listenFrom, onceFrom } from '../../platform/eventSources';
import { nativeFetch } from '../../platform/http';
import { updateServer } from '../../platform/native';
import {
  checkForUpdate,
  installAndRestart,
  NO_PROGRESS,
  type InstallProgress,
  type Update,
} from '../../platform/updater';
import { invoke, type UnlistenFn } from '../../shell';

type ProbeState = 'idle' | 'normal' | 'error';

/** Milliseconds the updater may wait on a silent server during the download. */
const DOWNLOAD_TIMEOUT = 20000;

export interface UpdateGate {
  probing: boolean;
  updateFound: boolean;
  updateType: string | null;
  installing: boolean;
  installFailed: boolean;
  updateStarted: boolean;
  progress: InstallProgress;
  install: () => Promise<void>;
  cancel: () => void;
}

function readLogin(payload: unknown): boolean {
  if (typeof payload !== 'object' || payload === null) {
    return false;
  }
  const event = payload as { isLogin?: unknown; is_login?: unknown };
  return (event.isLogin ?? event.is_login) === true;
}

async function requestUpdateType(version: string): Promise<string | null> {
  const base = await updateServer();
  const answer = await nativeFetch(`${base}/update/type?version=${encodeURIComponent(version)}`);
  const body = (await answer.json()) as { update_type?: unknown } | null;
  return typeof body?.update_type === 'string' ? body.update_type : null;
}

/**
 * The gate in front of the main window: probe the update server until it answers, have the
 * main window built, learn the sign-in state from it, then let the user in or offer the update.
 */
export function useUpdateGate(): UpdateGate {
  const [probing, setProbing] = useState(true);
  const [updateFound, setUpdateFound] = useState(false);
  const [updateType, setUpdateType] = useState<string | null>(null);
  const [installing, setInstalling] = useState(false);
  const [installFailed, setInstallFailed] = useState(false);
  const [updateStarted, setUpdateStarted] = useState(false);
  const [progress, setProgress] = useState<InstallProgress>(NO_PROGRESS);

  // The probe and its callbacks interleave; what they share lives outside the renders.
  const probe = useRef<ProbeState>('idle');
  const probingOn = useRef(true);
  const timer = useRef<ReturnType<typeof setInterval> | undefined>(undefined);
  const pending = useRef<Update | null>(null);
  const signedIn = useRef(false);
  const subscribed = useRef(false);
  const subscriptions = useRef<UnlistenFn[]>([]);
  const alive = useRef(true);

  const stopProbing = useCallback(() => {
    probingOn.current = false;
    clearInterval(timer.current);
    setProbing(false);
  }, []);

  const resolveGate = useCallback(async () => {
    setUpdateFound(false);
    try {
      if (!pending.current) {
        pending.current = await checkForUpdate();
      }
      const update = pending.current;
      if (update) {
        stopProbing();
        setUpdateFound(true);
        setUpdateType(await requestUpdateType(update.currentVersion));
      } else {
        if (signedIn.current) {
          await invoke('show_main');
        }
        stopProbing();
      }
    } catch {
      setInstallFailed(true);
    }
  }, [stopProbing]);

  const release = useCallback(() => {
    // Emptied as it goes: a later release must not call the same unlisten again.
    for (const unlisten of subscriptions.current.splice(0)) {
      unlisten().catch(() => {});
    }
  }, []);

  // A subscription that completes after the probe left "normal" is released at once.
  const keep = useCallback(
    (unlisten: UnlistenFn) => {
      subscriptions.current.push(unlisten);
      if (probe.current !== 'normal' || !alive.current) {
        release();
      }
    },
    [release],
  );

  const enterNormal = useCallback(async () => {
    try {
      await invoke('main_create', { ua: navigator.userAgent });
    } catch {
      setInstallFailed(true);
      return;
    }
    if (subscribed.current) {
      await resolveGate();
      return;
    }
    subscribed.current = true;
    try {
      // Only native code's word counts; a page's forged one does not use the wait up.
      keep(
        await onceFrom('onLoggedIn', fromNative, ({ payload }) => {
          signedIn.current = readLogin(payload);
          void resolveGate();
        }),
      );
      keep(await listenFrom('onUpdating', fromNative, () => setUpdateStarted(true)));
    } catch {
      setInstallFailed(true);
    }
  }, [keep, resolveGate]);

  const setProbe = useCallback(
    (next: ProbeState) => {
      if (next === probe.current) {
        return;
      }
      probe.current = next;
      release();
      if (next === 'normal') {
        void enterNormal();
      }
    },
    [enterNormal, release],
  );

  useEffect(() => {
    alive.current = true;
    const tick = () => {
      checkForUpdate().then(
        (answer) => {
          // Once the gate is resolved a late answer changes nothing.
          if (probingOn.current && alive.current) {
            pending.current = answer;
            setProbe('normal');
          }
        },
        () => {
          if (probingOn.current && alive.current) {
            setProbe('error');
          }
        },
      );
    };
    if (probingOn.current) {
      timer.current = setInterval(tick, CHECK_NETWORK_INTERVAL);
    }
    return () => {
      alive.current = false;
      clearInterval(timer.current);
      release();
    };
  }, [release, setProbe]);

  const install = useCallback(async () => {
    let valid: unknown;
    try {
      valid = await invoke('check_valid_installed');
    } catch {
      return;
    }
    if (valid !== true) {
      return;
    }
    setInstallFailed(false);
    const update = pending.current;
    if (!update) {
      return;
    }
    setInstalling(true);
    try {
      await installAndRestart(update, setProgress, { timeout: DOWNLOAD_TIMEOUT });
    } catch {
      setInstallFailed(true);
    }
  }, []);

  const cancel = useCallback(() => {
    setInstallFailed(false);
    setInstalling(false);
    setUpdateStarted(false);
  }, []);

  return {
    probing,
    updateFound,
    updateType,
    installing,
    installFailed,
    updateStarted,
    progress,
    install,
    cancel,
  };
}
