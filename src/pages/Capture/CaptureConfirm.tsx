import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Button } from '../../kit';
import { sendLogClick } from '../../platform/commands';
import type { Languages } from '../../platform/capture';
import { CaptureLanguageSelectorDropdown } from './CaptureLanguageSelectorDropdown';
import { SvgIconSwitch } from './icons';
import { languageLabel } from './languageLabel';
import type { CaptureOptions } from './options';

export interface CaptureConfirmProps {
  options: CaptureOptions;
  onConfirm: (source: string, target: string) => void;
  onCancel: () => void;
}

interface Choice {
  selection: Languages;
  /** Targets offered for the source, without the source itself. */
  targets: string[];
}

const EMPTY: Choice = { selection: { source: '', target: '' }, targets: [] };

/**
 * The choice once the source is `source`: a new, non-empty source rebuilds the targets and
 * keeps the target only when it is offered, else the first offered one. A source that offers
 * no target keeps the target it had.
 */
function withSource(
  choice: Choice,
  options: CaptureOptions,
  source: string,
  target: string,
): Choice {
  if (source === '' || source === choice.selection.source) {
    return { selection: { source, target }, targets: choice.targets };
  }
  const targets = (options.supportedLanguageSet.get(source) ?? []).filter((id) => id !== source);
  const kept = targets.includes(target) ? target : (targets[0] ?? target);
  return { selection: { source, target: kept }, targets };
}

const fromOptions = (choice: Choice, options: CaptureOptions) =>
  withSource(choice, options, options.languages.source, options.languages.target);

/** Asks the user to confirm the source and target languages of a captured area. */
export function CaptureConfirm({ options, onConfirm, onCancel }: CaptureConfirmProps) {
  const { t } = useTranslation();
  const [shown, setShown] = useState(options);
  const [choice, setChoice] = useState(() => fromOptions(EMPTY, options));
  // New options while the dialog shows reset the pair to theirs.
  if (shown !== options) {
    setShown(options);
    setChoice(fromOptions(choice, options));
  }

  const { source, target } = choice.selection;
  const item = (id: string) => ({ id, label: languageLabel(t, id) });

  function confirm() {
    void sendLogClick('pop.capturetargetok').catch(() => {});
    onConfirm(source, target);
  }

  function cancel() {
    void sendLogClick('pop.capturetargetclose').catch(() => {});
    onCancel();
  }

  return (
    <div className="capture-confirm" role="dialog" aria-labelledby="capture-confirm-title">
      <div className="capture-confirm__text">
        <strong id="capture-confirm-title" className="capture-confirm__title">
          {t('desktop.DESKTOP_CAPTURE_TARGET1', {
            target: languageLabel(t, options.languages.target),
          })}
        </strong>
        <p className="capture-confirm__notice">{t('desktop.DESKTOP_CAPTURE_TARGET2')}</p>
      </div>
      <div className="capture-confirm__languages">
        <div className="capture-confirm__row">
          <CaptureLanguageSelectorDropdown
            list={options.supportedSourceLanguages.map(item)}
            selectedId={source}
            onChange={(chosen) => setChoice(withSource(choice, options, chosen.id, target))}
          />
          <button
            type="button"
            className="capture-confirm__swap"
            disabled={source === 'auto'}
            onClick={() => setChoice(withSource(choice, options, target, source))}
          >
            <SvgIconSwitch title="바꾸기" titleId="capture-confirm-swap" />
          </button>
          <CaptureLanguageSelectorDropdown
            list={choice.targets.map(item)}
            selectedId={target}
            onChange={(chosen) =>
              setChoice({ selection: { source, target: chosen.id }, targets: choice.targets })
            }
          />
        </div>
      </div>
      <div className="capture-confirm__buttons">
        <Button size="sm" onClick={cancel}>
          {t('desktop.DESKTOP_CAPTURE_CANCLE')}
        </Button>
        <Button size="sm" variant="filled" onClick={confirm}>
          {t('desktop.DESKTOP_CAPTURE_OK')}
        </Button>
      </div>
    </div>
  );
}
