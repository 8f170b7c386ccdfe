/** The filled icon set; the same names as the outline set. */
import { makeIcon } from './makeIcon';

export const LightmodeIcon = makeIcon('LightmodeIcon', 'filled');
export const DarkmodeIcon = makeIcon('DarkmodeIcon', 'filled');
export const DesktopIcon = makeIcon('DesktopIcon', 'filled');
export const NewWindowIcon = makeIcon('NewWindowIcon', 'filled');
export const LogoutIcon = makeIcon('LogoutIcon', 'filled');
export const WarningIcon = makeIcon('WarningIcon', 'filled');
export const CloseIcon = makeIcon('CloseIcon', 'filled');
export const SettingIcon = makeIcon('SettingIcon', 'filled');
export const MicIcon = makeIcon('MicIcon', 'filled');
export const PauseIcon = makeIcon('PauseIcon', 'filled');
export const StopRecordingIcon = makeIcon('StopRecordingIcon', 'filled');
export const GlossaryIcon = makeIcon('GlossaryIcon', 'filled');
export const InfoIcon = makeIcon('InfoIcon', 'filled');
