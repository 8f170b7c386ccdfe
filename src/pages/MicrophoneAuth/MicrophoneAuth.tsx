import { securityMicrophoneOpen } from '../../platform/commands';
import { PermissionGuide } from '../PermissionGuide';

/** The guide to the microphone permission that the real-time translation needs. */
export function MicrophoneAuth() {
  return (
    <PermissionGuide
      page="MicrophoneAuth"
      className="microphone-auth"
      headlineKeys={[
        'desktop.DESKTOP_MIC_PERMISSION_TITLE_1',
        'desktop.DESKTOP_MIC_PERMISSION_TITLE_2',
      ]}
      subtitleKey="desktop.DESKTOP_MIC_PERMISSION_SUB"
      stepKeys={['desktop.DESKTOP_MIC_PERMISSION_1', 'desktop.DESKTOP_MIC_PERMISSION_2']}
      openSettings={securityMicrophoneOpen}
    />
  );
}
