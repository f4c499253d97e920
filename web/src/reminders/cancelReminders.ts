import { invokeHost } from '../platform/hostChannel';
import { phonePlugin } from '../platform/phonePlugins';
import { isDesktop, isPhone } from '../platform/platformDetection';
import { stopVoice } from '../platform/voice';
import { releaseKeepAliveLock } from './keepAlive';
import { reminderSchedulerState } from './schedulerState';

export const phoneReminderId = 1;

/** Drops whatever this device has scheduled: timer, lock, subscription, platform reminder, voice. */
export async function cancelAllReminders(): Promise<void> {
  const state = reminderSchedulerState;
  clearTimeout(state.browserReminderTimer);
  state.browserReminderTimer = undefined;
  releaseKeepAliveLock();
  const stopListening = state.stopListeningDue;
  state.stopListeningDue = undefined;
  if (stopListening) {
    // Not awaited: the host forgets the listener on its own time.
    void Promise.resolve(stopListening()).catch(() => undefined);
  }
  if (isPhone()) {
    await phonePlugin('LocalNotifications').cancel({ notifications: [{ id: phoneReminderId }] });
  } else if (isDesktop()) {
    await invokeHost<null>('schedule_reminder', { dueMs: null, title: '', body: '', sound: false, voiceFile: null });
  }
  await stopVoice();
}
