import { desktopPlatform } from './desktopPlatform';

export const voiceTexts = {
  unsupported: 'This browser does not support spoken reminders.',
  noDeviceVoice: `No device voice is available. Install a system speech voice or use the ${desktopPlatform} app.`,
  timedOut: 'Voice playback timed out. Check your browser audio settings.',
  playbackFailed: 'The browser could not play speech. Try Preview voice and check your audio settings.',
} as const;

/** How long to wait for the browser's voice list, and for one line to be spoken. */
export const voiceListWaitMs = 2_000;
export const speechTimeoutMs = 35_000;
