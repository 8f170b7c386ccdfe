import type { MouseEvent } from 'react';
import { Trans, useTranslation } from 'react-i18next';
import { Radio, RadioGroup } from '../../kit';
import { openSystemSettings } from '../../platform/commands';
import type { OnOff } from './onOff';

interface AppAutoStartProps {
  value?: string;
  onChange: (value: OnOff) => void;
  isWindows: boolean;
}

function openStartupApps(event: MouseEvent) {
  event.preventDefault();
  openSystemSettings('StartupApps').catch(() => {});
}

export function AppAutoStart({ value = 'disabled', onChange, isWindows }: AppAutoStartProps) {
  const { t } = useTranslation();
  const guide = isWindows
    ? 'desktop.DESKTOP_SETTING_LAUNCH_GUIDE_WINDOW'
    : 'desktop.DESKTOP_SETTING_LAUNCH_GUIDE_MAC';
  return (
    <div className="setting-section">
      <div className="setting-choices">
        <RadioGroup name="autoStart" value={value} onChange={(v) => onChange(v as OnOff)}>
          <Radio value="enabled" label={t('desktop.DESKTOP_SETTING_LAUNCH_AUTO')} />
          <Radio value="disabled" label={t('desktop.DESKTOP_SETTING_LAUNCH_MANNUAL')} />
        </RadioGroup>
      </div>
      <p className="setting-guide">
        <Trans i18nKey={guide} components={[<a key="link" href="#" onClick={openStartupApps} />]} />
      </p>
    </div>
  );
}
