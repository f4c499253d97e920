import { hostChannel } from '../platform/hostChannel';
import { holdKeepAliveLock, releaseKeepAliveLock } from './keepAlive';
import type { PlanContext } from './planContext';
import { writePlannedReminder } from './plannedReminder';
import { confirmationExpiredText, reportDeliveryFailure, voicePlaybackFailedText } from './reminderErrors';
import { reminderSchedulerState } from './schedulerState';

export const reminderDueEvent = 'knt-reminder-due';

/** Hands the reminder to the host, which asks back through `knt-reminder-due` when it falls due. */
export async function scheduleOnDesktop(context: PlanContext): Promise<boolean> {
  const state = reminderSchedulerState;
  const { plan, voice } = context;
  const token = crypto.randomUUID();
  const host = await hostChannel();

  await holdKeepAliveLock();
  if (!context.isCurrent()) {
    releaseKeepAliveLock();
    return false;
  }

  state.stopListeningDue = await host.listen<string>(reminderDueEvent, (event) => {
    void onReminderDue(event.payload);
  });
  if (!context.isCurrent()) return false;

  await host.invoke<null>('schedule_reminder', {
    dueMs: plan.due,
    title: plan.message.title,
    body: plan.message.body,
    sound: plan.sound,
    voiceFile: voice.voiceFile ?? null,
    confirmation: token,
  });
  return true;

  async function onReminderDue(payload: unknown): Promise<void> {
    if (payload !== token || !context.isCurrent()) return;
    // A due time in the past makes the host emit at once; the scheduling job
    // must have stored its record before this delivery writes its own.
    await context.schedulingEnded;
    if (!context.isCurrent()) return;
    try {
      if (!(await context.isStillPlanned())) {
        await host.invoke<boolean>('confirm_reminder', { confirmation: token, allow: false });
        return;
      }
      if (!context.isCurrent()) return;
      let delivered: boolean;
      try {
        delivered = await host.invoke<boolean>('confirm_reminder', { confirmation: token, allow: true });
      } catch (failure) {
        // The notification is already shown when only the voice failed: the
        // round counts as delivered so it is not notified again.
        if (failure instanceof Error && failure.message === voicePlaybackFailedText) {
          writePlannedReminder({ ...context.record, delivered: true });
        }
        throw failure;
      }
      if (!delivered) throw new Error(confirmationExpiredText);
      writePlannedReminder({ ...context.record, delivered: true });
    } catch (failure) {
      await host.invoke<boolean>('confirm_reminder', { confirmation: token, allow: false }).catch(() => undefined);
      if (context.isCurrent()) {
        state.lastScheduledKey = '';
        reportDeliveryFailure(failure);
      }
    } finally {
      if (context.isCurrent()) releaseKeepAliveLock();
    }
  }
}
