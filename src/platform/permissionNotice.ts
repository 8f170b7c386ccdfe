import { PERMISSION_NOTICE_URL } from '../constants';
import { shellOpen } from './commands';

/** Opens the permission help notice in the default browser: Korean for "ko", else English. */
export function openPermissionNotice(locale: string): void {
  const url = locale === 'ko' ? PERMISSION_NOTICE_URL.KO : PERMISSION_NOTICE_URL.EN;
  // Nothing waits for the browser; a failure leaves the page as it is.
  shellOpen(url).catch(() => {});
}
