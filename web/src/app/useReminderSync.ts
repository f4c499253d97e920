import { useEffect } from 'react';
import type { Repository } from '../cloud/cloudContract';
import type { AppState } from '../domain/records';
import { reminderErrorEvent } from '../reminders/reminderErrors';
import type { ShellServices } from './shellServices';
import { userMessageFor } from './userMessage';

export const reminderFailurePrefix = 'Your change saved, but the reminder could not be scheduled: ';

export interface ReminderSyncInputs {
  syncReminder: ShellServices['syncReminder'];
  repository: Repository | null;
  appState: AppState;
  refreshReminderState(): Promise<AppState>;
  /** Shows a failure that no action waits for. */
  showError(text: string): void;
}

/**
 * Keeps this device's reminder in step with the state (none while signed
 * out), and shows the reminder failures that no action waits for. Returns
 * what plans the reminder again from the state on screen, at once.
 */
export function useReminderSync({ syncReminder, repository, appState, refreshReminderState, showError }: ReminderSyncInputs) {
  useEffect(() => {
    syncReminder(repository ? appState : null, refreshReminderState).catch((failure: unknown) =>
      showError(reminderFailurePrefix + userMessageFor(failure)),
    );
  }, [repository, appState.day, appState.preferences, appState.exercises, appState.activities, appState.selection]);

  useEffect(() => {
    const showReminderError = (event: Event) => {
      const detail = (event as CustomEvent<unknown>).detail;
      showError(typeof detail === 'string' ? detail : String(detail ?? ''));
    };
    window.addEventListener(reminderErrorEvent, showReminderError);
    return () => window.removeEventListener(reminderErrorEvent, showReminderError);
  }, []);

  return () => syncReminder(appState, refreshReminderState);
}
