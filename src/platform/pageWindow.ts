/** What a page asks about itself and its own window. */
import { currentWindowLabel, invokePlugin } from '../shell';

/** The application's version as the shell reports it. */
export async function appVersion(): Promise<string> {
  return String(await invokePlugin<string>('app', 'version'));
}

/** Whether the window's close button closes (here: hides) it. */
export async function setClosable(closable: boolean): Promise<void> {
  await invokePlugin('window', 'set_closable', { label: currentWindowLabel(), value: closable });
}

/** Name of the monitor that holds this window; empty when the shell knows none. */
export async function currentMonitorName(): Promise<string> {
  const monitor = await invokePlugin<{ name?: unknown } | null>('window', 'current_monitor', {
    label: currentWindowLabel(),
  });
  return typeof monitor?.name === 'string' ? monitor.name : '';
}
