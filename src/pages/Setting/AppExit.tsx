import { useTranslation } from 'react-i18next';
import { APP_QUIT_TYPE } from '../../constants';
import { Radio, RadioGroup } from '../../kit';

interface AppExitProps {
  value?: string;
  onChange: (value: string) => void;
}

export function AppExit({ value = APP_QUIT_TYPE.ANSWER, onChange }: AppExitProps) {
  const { t } = useTranslation();
  return (
    <div className="setting-section">
      <div className="setting-choices">
        <RadioGroup name="exitType" value={value} onChange={onChange}>
          <Radio
            value={APP_QUIT_TYPE.BACKGROUND}
            label={t('desktop.DESKTOP_RUN_APP_BACKGROUND_2')}
          />
          <Radio value={APP_QUIT_TYPE.TERMINATE} label={t('desktop.DESKTOP_COMPLETELY_EXIT')} />
          <Radio value={APP_QUIT_TYPE.ANSWER} label={t('desktop.DESKTOP_ASK_RUN_BACKGROUND')} />
        </RadioGroup>
      </div>
    </div>
  );
}
