import { securityScreenRecordingOpen } from '../../platform/commands';
import { PermissionGuide } from '../PermissionGuide';

/** The guide to the screen-recording permission that the capture needs. */
export function CaptureAuth() {
  return (
    <PermissionGuide
      page="CaptureAuth"
      className="capture-auth"
      headlineKeys={['desktop.DESKTOP_GRANT_TITLE']}
      subtitleKey="desktop.DESKTOP_GRANT_SUBTITLE"
      stepKeys={['desktop.DESKTOP_GRANT_STEP_1', 'desktop.DESKTOP_GRANT_STEP_2']}
      openSettings={securityScreenRecordingOpen}
    />
  );
}
