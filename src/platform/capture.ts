/**
 * The commands of a screen capture, as the capture page calls them. Every failure is a
 * ShellError from the page API.
 */
import { invoke } from '../shell';

/** A rectangle in CSS pixels of the capture window; whole numbers, width and height >= 0. */
export interface Area {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface Languages {
  source: string;
  target: string;
}

export async function screenCaptureAreaSelected(
  webview: string,
  area: Area,
  monitor: string,
): Promise<void> {
  await invoke('screen_capture_area_selected', { webview, area, monitor });
}

export async function screenCaptureComplete(languages: Languages, base64: string): Promise<void> {
  await invoke('screen_capture_complete', { languages, base64 });
}

export async function screenCaptureRetry(): Promise<void> {
  await invoke('screen_capture_retry');
}

export async function captureClose(): Promise<void> {
  await invoke('capture_close');
}
