import { useEffect, useRef } from 'react';

/**
 * Runs `read` when the page mounts and each time its window gains focus: the windows are
 * hidden rather than closed, so a page lives on and must pick up what changed meanwhile.
 */
export function useOnFocus(read: () => void): void {
  const latest = useRef(read);
  latest.current = read;
  useEffect(() => {
    const run = () => latest.current();
    run();
    window.addEventListener('focus', run);
    return () => window.removeEventListener('focus', run);
  }, []);
}
