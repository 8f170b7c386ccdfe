/**
 * The few settings-store calls the page platform needs, until the shared store wrapper in
 * src/shell/ lands; then these become re-exports of it.
 */
import { invokePlugin } from '../shell';

/** Reads the store file into the shell's memory (a no-op when it is there already). */
export async function loadStore(path: string): Promise<void> {
  await invokePlugin('store', 'load', { path });
}

/** The value under `key`, or undefined when the store has no such key. */
export async function storeGet<T = unknown>(path: string, key: string): Promise<T | undefined> {
  const [exists, value] = await invokePlugin<[boolean, T]>('store', 'get', { path, key });
  return exists ? value : undefined;
}
