import { speakInBrowser } from '../platform/voice';
import { usesVoice, type PlanContext } from './planContext';
import { writePlannedReminder } from './plannedReminder';
import { dispatchReminderError, reportDeliveryFailure } from './reminderErrors';
import { reminderSchedulerState } from './schedulerState';

export const browserNotificationTag = 'kinetta';

/** Keeps a timer in the page and shows a web notification when it runs out. */
export async function scheduleInBrowser(context: PlanContext): Promise<boolean> {
  const state = reminderSchedulerState;
  const { plan } = context;
  state.browserReminderTimer = setTimeout(() => void deliver(), Math.max(0, plan.due - Date.now()));
  return true;

  async function deliver(): Promise<void> {
    await context.schedulingEnded;
    try {
      if (!(await context.isStillPlanned()) || !context.isCurrent()) return;
      writePlannedReminder({ ...context.record, delivered: true });
      if (typeof Notification !== 'undefined' && Notification.permission === 'granted') {
        new Notification(plan.message.title, {
          body: plan.message.body,
          tag: browserNotificationTag,
          silent: !plan.sound || usesVoice(context),
        });
      }
    } catch (failure) {
      if (context.isCurrent()) {
        state.lastScheduledKey = '';
        reportDeliveryFailure(failure);
      }
      return;
    }
    if (usesVoice(context)) {
      speakInBrowser(plan.message.spoken).catch((failure: unknown) =>
        dispatchReminderError(failure instanceof Error ? failure.message : String(failure)),
      );
    }
  }
}
