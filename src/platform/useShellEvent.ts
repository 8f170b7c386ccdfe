import { useEffect, useRef } from 'react';
import { listen, type UnlistenFn } from '../shell';

/** Listens to an event for as long as the component is mounted; the payload goes to `handler`. */
export function useShellEvent<T>(event: string, handler: (payload: T) => void): void {
  const latest = useRef(handler);
  latest.current = handler;
  useEffect(() => {
    let unlisten: UnlistenFn | undefined;
    let live = true;
    listen<T>(event, (e) => live && latest.current(e.payload)).then(
      (u) => {
        if (live) {
          unlisten = u;
        } else {
          void u().catch(() => {});
        }
      },
      // Outside the application nothing arrives; the page shows its start state.
      () => {},
    );
    return () => {
      live = false;
      void unlisten?.().catch(() => {});
    };
  }, [event]);
}
