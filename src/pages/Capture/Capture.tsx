import { useEffect, useRef, useState, type MouseEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { CloseIcon } from '../../kit/icons/outline';
import { cx } from '../../kit/classes';
import {
  captureClose,
  screenCaptureAreaSelected,
  screenCaptureComplete,
  screenCaptureRetry,
  type Area,
} from '../../platform/capture';
import { fromNative } from '../../platform/eventSources';
import { currentMonitorName } from '../../platform/pageWindow';
import { useShellEvent } from '../../platform/useShellEvent';
import { currentWindowLabel } from '../../shell';
import { Spinner } from '../../widgets/Spinner';
import { CaptureConfirm } from './CaptureConfirm';
import { CropIcon } from './icons';
import { readCaptureOptions, type CaptureOptions } from './options';
import { RectangleSelection, type SelectionMove } from './RectangleSelection';
import './capture.css';

/** From a release to the check whether the drag counts, in milliseconds. */
const CHECK_DELAY_MS = 300;

/** A drag counts when it is wider and taller than this, in CSS pixels. */
const MIN_SIDE = 10;

const NO_AREA: Area = { x: 0, y: 0, width: 0, height: 0 };

const RECTANGLE_STYLE = { backgroundColor: 'rgba(17,141,255,0.2)', border: 'none' } as const;

function ownLabel(): string {
  try {
    return currentWindowLabel();
  } catch {
    return '';
  }
}

/**
 * The overlay of one monitor: the user drags a rectangle, waits for the site's languages,
 * confirms them, or leaves the capture with Escape.
 */
export function Capture() {
  const { t } = useTranslation();
  const [selectedArea, setSelectedArea] = useState<Area | null>(null);
  const [options, setOptions] = useState<CaptureOptions | null>(null);
  const [guideThrough, setGuideThrough] = useState(false);
  const identity = useRef({ windowLabel: '', monitorName: '' });
  const dragArea = useRef<Area>(NO_AREA);
  const checkTimer = useRef<number | undefined>(undefined);
  const waiting = useRef(false);

  function select(area: Area | null) {
    waiting.current = area !== null;
    setSelectedArea(area);
  }

  function clear() {
    select(null);
    setOptions(null);
  }

  function close() {
    clear();
    void captureClose().catch(() => {});
  }

  const closeOnEscape = useRef(close);
  closeOnEscape.current = close;

  // The site's answer, relayed by native code to every capture window; only the one that
  // sent its area takes it, so a later drag elsewhere never confirms with another picture.
  useShellEvent<unknown>(
    'onReceiveCaptureOptions',
    (payload) => {
      const next = readCaptureOptions(payload);
      if (next && waiting.current) {
        setOptions(next);
      }
    },
    fromNative,
  );

  useEffect(() => {
    identity.current.windowLabel = ownLabel();
    currentMonitorName().then(
      (name) => {
        identity.current.monitorName = name;
      },
      () => {},
    );
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape' && !event.repeat) {
        closeOnEscape.current();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('keydown', onKey);
      window.clearTimeout(checkTimer.current);
    };
  }, []);

  function pressSurface(event: MouseEvent) {
    if (event.button !== 0) {
      return;
    }
    setGuideThrough(true);
    window.clearTimeout(checkTimer.current);
    dragArea.current = NO_AREA;
  }

  function onSelect(event: MouseEvent, { origin, target }: SelectionMove) {
    event.preventDefault();
    dragArea.current = {
      x: Math.min(origin.x, target.x),
      y: Math.min(origin.y, target.y),
      width: Math.abs(target.x - origin.x),
      height: Math.abs(target.y - origin.y),
    };
  }

  // A release and the pointer leaving just after it share one check: one command per drag.
  function onRelease() {
    setGuideThrough(false);
    window.clearTimeout(checkTimer.current);
    checkTimer.current = window.setTimeout(() => {
      const area = dragArea.current;
      if (area.width > MIN_SIDE && area.height > MIN_SIDE) {
        dragArea.current = NO_AREA;
        select({ ...area });
        const { windowLabel, monitorName } = identity.current;
        void screenCaptureAreaSelected(windowLabel, area, monitorName).catch(() => {});
      }
    }, CHECK_DELAY_MS);
  }

  function confirm(source: string, target: string) {
    if (options) {
      void screenCaptureComplete({ source, target }, options.base64).catch(() => {});
    }
    clear();
  }

  function cancel() {
    clear();
    void screenCaptureRetry().catch(() => {});
  }

  return (
    <section className="capture" aria-label="Capture" data-page="Capture">
      {selectedArea === null && (
        <>
          <div className={cx('capture__guide', guideThrough && 'capture__guide--through')}>
            <CropIcon label="캡쳐" className="capture__crop" />
            <span className="capture__guide-text">{t('desktop.DESKTOP_CAPTURE_GUIDE_MOUSE')}</span>
            <button type="button" className="capture__close" aria-label="닫기" onClick={close}>
              <CloseIcon customSize={16} />
            </button>
          </div>
          <RectangleSelection onSelect={onSelect} onMouseUp={onRelease} style={RECTANGLE_STYLE}>
            <div className="capture__surface" onMouseDown={pressSurface} />
          </RectangleSelection>
        </>
      )}
      {selectedArea !== null && (
        <div className="capture__center">
          {options ? (
            <CaptureConfirm options={options} onConfirm={confirm} onCancel={cancel} />
          ) : (
            <Spinner />
          )}
        </div>
      )}
    </section>
  );
}
