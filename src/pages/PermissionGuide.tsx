import { Fragment, type ReactNode } from 'react';
import { Trans, useTranslation } from 'react-i18next';
import { Button } from '../kit';
import { cx } from '../kit/classes';
import { hideOwnWindow } from '../platform/commands';
import { openPermissionNotice } from '../platform/permissionNotice';
import { useLocale } from '../platform/RootProvider';
import { LogoWithText } from '../widgets/LogoWithText';
import './permission-guide.css';

export interface PermissionGuideProps {
  /** The page's name, and its root class in kebab case. */
  page: 'CaptureAuth' | 'MicrophoneAuth';
  className: 'capture-auth' | 'microphone-auth';
  /** The headline's texts, one line break between two. */
  headlineKeys: string[];
  subtitleKey: string;
  stepKeys: [string, string];
  /** What the move button asks for. */
  openSettings: () => Promise<void>;
}

/** A right-pointing chevron, 12 × 12. */
function Chevron() {
  return (
    <svg viewBox="0 0 12 12" width={12} height={12} aria-hidden="true" focusable="false">
      <path d="M4.2 2.2a.75.75 0 0 1 1.06 0l3.27 3.27a.75.75 0 0 1 0 1.06L5.26 9.8A.75.75 0 0 1 4.2 8.74L6.94 6 4.2 3.26a.75.75 0 0 1 0-1.06z" />
    </svg>
  );
}

function HelpLink({ children, onClick }: { children?: ReactNode; onClick: () => void }) {
  // The "#" is followed too: the address gains an empty fragment and nothing else changes.
  return (
    <a href="#" className="auth-link__link" onClick={onClick}>
      {children}
      <Chevron />
    </a>
  );
}

/**
 * What the two permission guides share: the logo, the headline, the picture of the settings
 * switch, two steps, the help link, the move and cancel buttons. Failures of the buttons are
 * left to the page's error reporter.
 */
export function PermissionGuide({
  page,
  className,
  headlineKeys,
  subtitleKey,
  stepKeys,
  openSettings,
}: PermissionGuideProps) {
  const { t } = useTranslation();
  const { locale } = useLocale();

  return (
    <section className={cx('permission-guide', className)} aria-label={page} data-page={page}>
      <div className="content-upper">
        <div className="logo">
          <LogoWithText />
        </div>
        <h1 className="title">
          {headlineKeys.map((key, i) => (
            <Fragment key={key}>
              {i > 0 && <br />}
              <Trans i18nKey={key} />
            </Fragment>
          ))}
        </h1>
        <div className={cx('bg-image', locale !== 'ko' && 'en')} role="presentation" />
      </div>
      <div className="content-lower">
        <div>
          <h2 className="title">{t(subtitleKey)}</h2>
          {stepKeys.map((key) => (
            <p key={key} className="description">
              <Trans i18nKey={key} components={[<strong key="number" />]} />
            </p>
          ))}
          <p className="auth-link">
            <Trans
              i18nKey="desktop.DESKTOP_ALERT_PERMISSION_STILL_VISIBLE"
              components={[<HelpLink key="link" onClick={() => openPermissionNotice(locale)} />]}
            />
          </p>
        </div>
        <div className="buttons">
          <Button size="sm" variant="filled" onClick={() => void openSettings()}>
            {t('desktop.DESKTOP_GRANT_MOVE')}
          </Button>
          <Button size="sm" onClick={() => void hideOwnWindow()}>
            {t('common.CANCEL')}
          </Button>
        </div>
      </div>
    </section>
  );
}
