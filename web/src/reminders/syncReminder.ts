import type { AppState } from '../domain/records';
import { deviceId } from '../platform/deviceId';
import { isDesktop, isPhone } from '../platform/platformDetection';
import { prepareVoice, type PreparedVoice } from '../platform/voice';
import { scheduleInBrowser } from './browserPath';
import { cancelAllReminders } from './cancelReminders';
import { scheduleOnDesktop } from './desktopPath';
import type { PlanContext } from './planContext';
import { isPlannedDelivered, readPlannedReminder, removePlannedReminder, selectionKeyOf, writePlannedReminder } from './plannedReminder';
import { textStillScheduledText, voicePreparationFallbackText } from './reminderErrors';
import { reminderPlanFor, type ReminderPlan } from './reminderPlan';
import { scheduleOnPhone } from './phonePath';
import { reminderSchedulerState, runSerially } from './schedulerState';

/** Reads the day and the preferences fresh from the store and returns the resulting state. */
export type RefreshReminderState = () => Promise<AppState>;

/**
 * Keeps this device's one reminder in step with the state: only when what the
 * state asks for differs from what is scheduled is the old reminder cancelled
 * and the new one scheduled. A delivered round is never scheduled again.
 */
export function syncReminder(state: AppState | null | undefined, refresh?: RefreshReminderState | null): Promise<void> {
  const scheduler = reminderSchedulerState;
  const plan = reminderPlanFor(state, deviceId, Date.now());
  if (plan.key === scheduler.lastScheduledKey && scheduler.schedulingKey === '') return Promise.resolve();
  if (plan.key === scheduler.schedulingKey) return scheduler.schedulingPromise;

  scheduler.schedulingKey = plan.key;
  const generation = ++scheduler.scheduleGeneration;
  const isCurrent = () => scheduler.scheduleGeneration === generation;

  const work = applyReminderPlan(state ?? null, plan, refresh ?? null, isCurrent).finally(() => {
    if (isCurrent()) scheduler.schedulingKey = '';
  });
  scheduler.schedulingPromise = work;
  return work;
}

/**
 * Cancels what this device has scheduled and schedules what the plan asks for,
 * giving up wherever a newer call has superseded this one.
 */
async function applyReminderPlan(
  state: AppState | null,
  plan: ReminderPlan,
  refresh: RefreshReminderState | null,
  isCurrent: () => boolean,
): Promise<void> {
  const scheduler = reminderSchedulerState;
  await runSerially(async () => {
    if (isCurrent()) await cancelAllReminders();
  });
  if (!isCurrent()) return;

  const planned = readPlannedReminder();
  if (plan.due === null || state === null) {
    if (!isPlannedDelivered(planned)) removePlannedReminder();
    scheduler.lastScheduledKey = plan.key;
    return;
  }
  if (planned && planned.round === plan.round && isPlannedDelivered(planned)) {
    scheduler.lastScheduledKey = plan.key;
    return;
  }

  let voice: PreparedVoice = {};
  let voiceError = '';
  if (plan.speak) {
    try {
      voice = await prepareVoice(plan.message.spoken);
    } catch (failure) {
      // A failure with no words of its own still has to say what failed.
      voiceError = failure instanceof Error && failure.message.trim() !== '' ? failure.message : voicePreparationFallbackText;
    }
  }
  if (!isCurrent()) return;

  let endScheduling!: () => void;
  const context: PlanContext = {
    plan: { ...plan, due: plan.due },
    voice,
    voiceError,
    record: {
      round: plan.round,
      due: plan.due,
      exercise: plan.move!,
      selectionKey: selectionKeyOf(state),
      native: isPhone(),
      delivered: false,
    },
    isCurrent,
    isStillPlanned: () => isStillPlanned(plan, refresh, isCurrent),
    schedulingEnded: new Promise<void>((resolve) => (endScheduling = resolve)),
  };

  let accepted = false;
  try {
    await runSerially(async () => {
      if (!isCurrent()) return;
      const path = isPhone() ? scheduleOnPhone : isDesktop() ? scheduleOnDesktop : scheduleInBrowser;
      accepted = await path(context);
      if (accepted) writePlannedReminder(context.record);
    });
  } finally {
    endScheduling();
  }
  if (accepted && isCurrent()) scheduler.lastScheduledKey = plan.key;
  if (voiceError !== '' && isCurrent()) throw new Error(`${voiceError} ${textStillScheduledText}`);
}

/** The fresh look at the day when a reminder falls due; a changed plan is scheduled anew. */
async function isStillPlanned(
  plan: ReminderPlan,
  refresh: RefreshReminderState | null,
  isCurrent: () => boolean,
): Promise<boolean> {
  if (!isCurrent()) return false;
  if (!refresh) return true;
  const fresh = await refresh();
  if (!isCurrent()) return false;
  if (reminderPlanFor(fresh, deviceId, Date.now()).key !== plan.key) {
    await syncReminder(fresh, refresh);
    return false;
  }
  return true;
}
