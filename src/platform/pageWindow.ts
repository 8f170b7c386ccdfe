/** What a page asks about itself and its own window. */
import { useEffect, useRef } from 'react';
import { currentWindowLabel, invokePlugin } from '../shell';

/** The application's version as the shell reports it. */
export async function appVersion(): Promise<string> {
  return String(await invokePlugin<string>('app', 'version'));
}

/** Whether the window's close button closes (here: hides) it. */
export async function setClosable(closable: boolean): Promise<void> {
  await invokePlugin('window', 'set_closable', { label: currentWindowLabel(), value: closable });
}

/** Calls `onFocus` each time the page's window gains the focus. */
export function useWindowFocus(onFocus: () => void): void {
  const latest = useRef(onFocus);
  latest.current = onFocus;
  useEffect(() => {
    const handler = () => latest.current();
    window.addEventListener('focus', handler);
    return () => window.removeEventListener('focus', handler);
  }, []);
}
