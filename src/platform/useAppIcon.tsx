import { useEffect, useMemo, useState, type ReactElement } from 'react';
import { invokePlugin } from '../shell';
import { WINDOWS_VARIANT_FAMILIES } from './commands';
import { osFamily } from './native';

interface WindowIcon {
  width: number;
  height: number;
  rgba: number[];
}

/** The application's window icon as a PNG data address, or "" when there is none to draw. */
export async function appIconUrl(): Promise<string> {
  const icon = await invokePlugin<WindowIcon | null>('app', 'default_window_icon');
  if (!icon || !(icon.width > 0) || !(icon.height > 0)) {
    return '';
  }
  const canvas = document.createElement('canvas');
  canvas.width = icon.width;
  canvas.height = icon.height;
  const context = canvas.getContext('2d');
  if (!context) {
    return '';
  }
  const pixels = context.createImageData(icon.width, icon.height);
  pixels.data.set(icon.rgba.slice(0, pixels.data.length));
  context.putImageData(pixels, 0, 0);
  return canvas.toDataURL();
}

/**
 * The icon for a page's own title bar, fetched once when the page starts, on the systems whose
 * windows get such a bar; the same element for as long as the address stays the same.
 */
export function useAppIcon(): { appIcon: ReactElement | null } {
  const [url, setUrl] = useState('');
  useEffect(() => {
    let live = true;
    void (async () => {
      const family = await osFamily();
      if (family === null || !WINDOWS_VARIANT_FAMILIES.includes(family)) {
        return;
      }
      const found = await appIconUrl();
      if (live) {
        setUrl(found);
      }
    })().catch(() => {});
    return () => {
      live = false;
    };
  }, []);
  const appIcon = useMemo(() => (url === '' ? null : <img src={url} alt="app icon" />), [url]);
  return { appIcon };
}
