import { desktopPlatform } from '../platform/desktopPlatform';

export const reminderErrorEvent = 'knt-reminder-error';
export const deliveryFailurePrefix = 'The reminder could not be delivered. Reopen Today to review it. ';
export const confirmationExpiredText = `${desktopPlatform} reminder confirmation expired or was cancelled before delivery.`;
export const voicePreparationFallbackText = 'Voice preparation failed.';
export const textStillScheduledText = 'The text reminder is still scheduled.';
/** The host's text for a voice that failed after its notification was shown: the round was delivered. */
export const voicePlaybackFailedText = `${desktopPlatform} could not play the reminder audio.`;

/** Reminder failures that no user action waits for reach the shell's error line this way. */
export function dispatchReminderError(message: string): void {
  if (typeof window === 'undefined') return;
  window.dispatchEvent(new CustomEvent(reminderErrorEvent, { detail: message }));
}

export function reportDeliveryFailure(failure: unknown): void {
  dispatchReminderError(deliveryFailurePrefix + (failure instanceof Error ? failure.message : ''));
}
