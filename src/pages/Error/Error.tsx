import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Button } from '../../kit';
import { WarningIcon } from '../../kit/icons/filled';
import { hideOwnWindow } from '../../platform/commands';
import { fromNative } from '../../platform/eventSources';
import { useShellEvent } from '../../platform/useShellEvent';
import './error.css';

export interface ErrorData {
  title: string;
  button_label: string;
  body: string;
}

const hide = () => void hideOwnWindow().catch(() => {});

/** The site's message box; its texts come from the site and are shown as plain text. */
export function Error() {
  const { t } = useTranslation();
  const [data, setData] = useState<ErrorData | null>(null);
  useShellEvent<ErrorData>('onErrorData', setData, fromNative);

  const withBody = typeof data?.body === 'string' && data.body !== '';
  return (
    <section className="error-dialog" aria-label="Error" data-page="Error">
      {withBody ? (
        <>
          <div className="error-dialog__content">
            <h2 className="error-dialog__title">{data.title}</h2>
            <p className="error-dialog__body">{data.body}</p>
          </div>
          <div className="error-dialog__buttons">
            <Button variant="outlined" size="sm" onClick={hide}>
              {t('common.CANCEL')}
            </Button>
            <Button variant="filled" size="sm" onClick={hide}>
              {data.button_label}
            </Button>
          </div>
        </>
      ) : (
        <>
          <div className="error-dialog__content">
            <WarningIcon size="ml" className="error-dialog__icon" />
            <h2 className="error-dialog__title">{data?.title}</h2>
          </div>
          <div className="error-dialog__buttons">
            <Button variant="outlined" size="sm" onClick={hide}>
              {data?.button_label}
            </Button>
          </div>
        </>
      )}
    </section>
  );
}
