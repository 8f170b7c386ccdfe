import { Trans, useTranslation } from 'react-i18next';
import { Button } from '../../kit/Button';
import { Progress } from '../../kit/Progress';
import { terminate } from '../../platform/commands';
import { invoke } from '../../shell';
import { Carousel } from '../../widgets/Carousel';
import { LogoWithText } from '../../widgets/LogoWithText';
import { Spinner } from '../../widgets/Spinner';
import { useUpdateGate, type UpdateGate } from './useUpdateGate';
import './Welcome.css';

const AUTOPLAY_DELAY = 2000;

const SLIDES = [
  ['DESKTOP_BENEFIT_VOICE', 'DESKTOP_BENEFIT_VOICE_SUB'],
  ['DESKTOP_BENEFIT_DOCUMENT', 'DESKTOP_BENEFIT_DOCUMENT_SUB'],
  ['DESKTOP_BENEFIT_IMAGE', 'DESKTOP_BENEFIT_IMAGE_SUB'],
  ['DESKTOP_BENEFIT_TEXT', 'DESKTOP_BENEFIT_TEXT_SUB'],
  ['DESKTOP_BENEFIT_EDITING', 'DESKTOP_BENEFIT_EDITING_SUB'],
] as const;

type Footer = 'manual' | 'forced' | 'login' | 'waiting';

/** Which buttons the welcome view offers; the first matching rule wins. */
function footerFor({
  probing,
  updateFound,
  updateType,
}: Pick<UpdateGate, 'probing' | 'updateFound' | 'updateType'>): Footer {
  if (!probing && updateFound && updateType === 'manual') return 'manual';
  if (!probing && updateFound && updateType === 'forced') return 'forced';
  if (!probing && !updateFound) return 'login';
  return 'waiting';
}

// Failures of these commands leave the page as it is; there is nothing it could offer instead.
function run(command: string) {
  invoke(command).catch(() => {});
}

interface ContentProps {
  slide: number;
  title: string;
  description: string;
}

function Content({ slide, title, description }: ContentProps) {
  return (
    <div className={`welcome-slide zw-slide-picture zw-slide-picture--${slide}`}>
      <h3 className="welcome-slide__title">{title}</h3>
      <p className="welcome-slide__description">
        <Trans i18nKey={description} />
      </p>
    </div>
  );
}

function WelcomeView({ gate }: { gate: UpdateGate }) {
  const { t } = useTranslation();
  const footer = footerFor(gate);
  const offer = !gate.probing && gate.updateFound;
  const update = (
    <Button
      variant="filled"
      tone="system"
      disabled={gate.updateStarted}
      onClick={() => void gate.install()}
    >
      {t('desktop.DESKTOP_UPDATE')}
    </Button>
  );
  return (
    <div className="welcome">
      <Carousel
        className="welcome__carousel"
        loop
        autoplayDelay={AUTOPLAY_DELAY}
        stopOnInteraction={false}
        slides={SLIDES.map(([title, description], i) => (
          <Content
            key={title}
            slide={i + 1}
            title={t(`desktop.${title}`)}
            description={`desktop.${description}`}
          />
        ))}
      />
      <div className="welcome__content">
        <LogoWithText />
        {offer ? (
          <div className="welcome__heading">
            <h1>{t('desktop.DESKTOP_PLEASE_UPDATE')}</h1>
            <p>{t('desktop.DESKTOP_UPDATED_NONEBR')}</p>
            <button
              type="button"
              className="welcome__link"
              onClick={() => run('update_history_open')}
            >
              {t('desktop.DESKTOP_VIEW_UPDATE_HISTORY')}
            </button>
          </div>
        ) : (
          <div className="welcome__heading">
            <h1>
              <Trans i18nKey="desktop.DESKTOP_HOME_SUB" />
            </h1>
          </div>
        )}
        <div className="welcome__footer" data-footer={footer}>
          {footer === 'manual' && (
            <>
              <Button onClick={() => run('show_main')}>{t('desktop.DESKTOP_UPDATE_LATER')}</Button>
              {update}
            </>
          )}
          {footer === 'forced' && (
            <>
              <Button onClick={() => void terminate().catch(() => {})}>
                {t('desktop.DESKTOP_EXIT')}
              </Button>
              {update}
            </>
          )}
          {footer === 'login' && (
            <Button variant="filled" tone="system" onClick={() => run('show_main')}>
              {t('desktop.DESKTOP_LOG_IN')}
            </Button>
          )}
          {footer === 'waiting' && (
            <Button variant="filled" tone="system" disabled aria-busy="true">
              <Spinner variant="dot" />
            </Button>
          )}
        </div>
      </div>
    </div>
  );
}

function ProgressView({ percent, value, max }: UpdateGate['progress']) {
  return (
    <div className="welcome-progress">
      <p className="welcome-progress__percent">{`${percent}%`}</p>
      <div className="welcome-progress__bar">
        <Progress size="lg" value={value} max={max} />
      </div>
      <p className="welcome-progress__text">
        <Trans
          i18nKey="desktop.DESKTOP_UPDATING"
          components={[<span key="title" className="welcome-progress__title" />]}
        />
      </p>
    </div>
  );
}

function FailureView({ gate }: { gate: UpdateGate }) {
  const { t } = useTranslation();
  return (
    <div className="welcome-failure">
      <div className="welcome-failure__logo">
        <LogoWithText />
      </div>
      <h1>{t('desktop.DESKTOP_NETWORK_ERROR_1')}</h1>
      <p>{t('desktop.DESKTOP_NETWORK_ERROR_2')}</p>
      <div className="welcome-failure__footer">
        <button type="button" className="welcome__link" onClick={() => void gate.install()}>
          {t('desktop.DESKTOP_RETRY')}
        </button>
        <Button width={248} onClick={gate.cancel}>
          {t('desktop.DESKTOP_CANCEL_UPDATE')}
        </Button>
      </div>
    </div>
  );
}

export function Welcome() {
  const gate = useUpdateGate();
  let view;
  if (gate.installing && !gate.installFailed) {
    view = <ProgressView {...gate.progress} />;
  } else if (gate.installing) {
    view = <FailureView gate={gate} />;
  } else {
    view = <WelcomeView gate={gate} />;
  }
  return (
    <section className="welcome-page" aria-label="Welcome" data-page="Welcome">
      {view}
    </section>
  );
}
