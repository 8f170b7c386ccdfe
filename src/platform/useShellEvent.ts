import { useEffect, useRef } from 'react';
import { type UnlistenFn } from '../shell';
import { listenFrom, type EventSourceFilter } from './eventSources';

/**
 * Listens to an event for as long as the component is mounted; the payload of each one from
 * a sender `from` accepts goes to `handler`, the others are dropped.
 */
export function useShellEvent<T>(
  event: string,
  handler: (payload: T) => void,
  from: EventSourceFilter,
): void {
  const latest = useRef({ handler, from });
  latest.current = { handler, from };
  useEffect(() => {
    let unlisten: UnlistenFn | undefined;
    let live = true;
    listenFrom<T>(
      event,
      (source) => latest.current.from(source),
      (e) => live && latest.current.handler(e.payload),
    ).then(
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
