import type { MouseEvent } from 'react';
import { Trans, useTranslation } from 'react-i18next';
import { Button } from '../../kit';
import { NewWindowIcon } from '../../kit/icons/outline';
import { hideOwnWindow, securityAccessibilityOpen } from '../../platform/commands';
import { openPermissionNotice } from '../../platform/permissionNotice';
import { useLocale } from '../../platform/RootProvider';
import './shortcut-auth.css';

export function ShortCutAuth() {
  const { t } = useTranslation();
  const { locale } = useLocale();

  function openSettings(event: MouseEvent) {
    event.preventDefault();
    void securityAccessibilityOpen().catch(() => {});
  }

  function openNotice(event: MouseEvent) {
    event.preventDefault();
    openPermissionNotice(locale);
  }

  return (
    <section className="shortcut-auth" aria-label="ShortCutAuth" data-page="ShortCutAuth">
      <p className="shortcut-auth__text">
        <Trans
          i18nKey="desktop.DESKTOP_ALERT_AUTHORITY_BR"
          components={[<a key="link" href="#" onClick={openSettings} />]}
        />
      </p>
      <p className="shortcut-auth__help">
        <Trans
          i18nKey="desktop.DESKTOP_ALERT_PERMISSION_STILL_VISIBLE"
          components={[<a key="link" href="#" onClick={openNotice} />]}
        />
        <NewWindowIcon customSize={12} className="shortcut-auth__external" />
      </p>
      <Button
        variant="filled"
        size="sm"
        width="full"
        className="shortcut-auth__ok"
        onClick={() => void hideOwnWindow().catch(() => {})}
      >
        {t('common.OK')}
      </Button>
    </section>
  );
}
