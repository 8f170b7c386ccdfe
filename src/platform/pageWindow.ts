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
