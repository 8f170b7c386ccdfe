import { invokePlugin } from './index';

/** What a store holds under a key: any JSON value. */
export type StoreValue =
  null | boolean | number | string | StoreValue[] | { [key: string]: StoreValue };

/**
 * A settings-store file of the native side, named by its plain file name. The native side
 * keeps one store per name for every window and for its own code, so a value set here is
 * what they all read next; `save` writes it to the file.
 */
export class Store {
  private constructor(readonly path: string) {}

  /** Rejects with a ShellError when the name is refused (it must be a plain file name). */
  static async load(path: string): Promise<Store> {
    await invokePlugin('store', 'load', { path });
    return new Store(path);
  }

  /** The stored value, or undefined when the key is absent (a stored null stays null). */
  async get(key: string): Promise<StoreValue | undefined> {
    const [exists, value] = await invokePlugin<[boolean, StoreValue]>('store', 'get', {
      path: this.path,
      key,
    });
    return exists ? value : undefined;
  }

  /** The stored value when it is a string, else undefined. */
  async getString(key: string): Promise<string | undefined> {
    const value = await this.get(key);
    return typeof value === 'string' ? value : undefined;
  }

  /** Changes the value in memory, for every window at once; `save` writes the file. */
  async set(key: string, value: StoreValue): Promise<void> {
    await invokePlugin('store', 'set', { path: this.path, key, value });
  }

  async save(): Promise<void> {
    await invokePlugin('store', 'save', { path: this.path });
  }
}
