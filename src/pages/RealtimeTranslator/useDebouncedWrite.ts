import { useCallback, useEffect, useRef } from 'react';
import { writeStoreSetting } from '../../platform/realtimeTranslator';
import type { StoreValue } from '../../shell/store';

/**
 * Writes a store key once the value has rested for `delayMs`: a drag that reports every step
 * ends in one write of its last value. A value still waiting is written when the page goes.
 */
export function useDebouncedWrite(key: string, delayMs: number): (value: StoreValue) => void {
  const waiting = useRef<{ value: StoreValue } | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  const flush = useCallback(() => {
    clearTimeout(timer.current);
    const next = waiting.current;
    waiting.current = null;
    if (next !== null) {
      void writeStoreSetting(key, next.value).catch(() => {});
    }
  }, [key]);

  useEffect(() => {
    window.addEventListener('pagehide', flush);
    return () => {
      window.removeEventListener('pagehide', flush);
      flush();
    };
  }, [flush]);

  return useCallback(
    (value: StoreValue) => {
      waiting.current = { value };
      clearTimeout(timer.current);
      timer.current = setTimeout(flush, delayMs);
    },
    [flush, delayMs],
  );
}
