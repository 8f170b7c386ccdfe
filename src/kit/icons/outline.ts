/** The outline icon set; the same names as the filled set. */
import { makeIcon } from './makeIcon';

export const LightmodeIcon = makeIcon('LightmodeIcon', 'outline');
export const DarkmodeIcon = makeIcon('DarkmodeIcon', 'outline');
export const DesktopIcon = makeIcon('DesktopIcon', 'outline');
export const NewWindowIcon = makeIcon('NewWindowIcon', 'outline');
export const LogoutIcon = makeIcon('LogoutIcon', 'outline');
export const WarningIcon = makeIcon('WarningIcon', 'outline');
export const CloseIcon = makeIcon('CloseIcon', 'outline');
export const SettingIcon = makeIcon('SettingIcon', 'outline');
export const MicIcon = makeIcon('MicIcon', 'outline');
export const PauseIcon = makeIcon('PauseIcon', 'outline');
export const StopRecordingIcon = makeIcon('StopRecordingIcon', 'outline');
export const GlossaryIcon = makeIcon('GlossaryIcon', 'outline');
export const InfoIcon = makeIcon('InfoIcon', 'outline');
