import type { MouseEvent } from 'react';
import { Trans, useTranslation } from 'react-i18next';
import { KeyCap, Radio, RadioGroup } from '../../kit';
import { securityAccessibilityOpen } from '../../platform/commands';
import type { OnOff } from './onOff';

interface AppBackgroundProps {
  value?: string;
  onChange: (value: OnOff) => void;
  isWindows: boolean;
}

function openAccessibility(event: MouseEvent) {
  event.preventDefault();
  void securityAccessibilityOpen().catch(() => {});
}

export function AppBackground({ value = 'enabled', onChange, isWindows }: AppBackgroundProps) {
  const { t } = useTranslation();
  const modifier = isWindows ? 'Ctrl' : '⌘';
  const enabledLabel = (
    <>
      {t('desktop.DESKTOP_ENABLE_SHORTCUT')}{' '}
      <KeyCap variant="primary" className="setting-keycap">
        {`${modifier} + C + C`}
      </KeyCap>
    </>
  );
  return (
    <div className="setting-section">
      <div className="setting-choices">
        <RadioGroup name="globalShortCut" value={value} onChange={(v) => onChange(v as OnOff)}>
          <Radio value="enabled" label={enabledLabel} />
          <Radio value="disabled" label={t('desktop.DESKTOP_DISABLE_SHORTCUT')} />
        </RadioGroup>
      </div>
      {!isWindows && (
        <p className="setting-guide">
          <Trans
            i18nKey="desktop.DESKTOP_ALERT_AUTHORITY"
            components={[<a key="link" href="#" onClick={openAccessibility} />]}
          />
        </p>
      )}
    </div>
  );
}
