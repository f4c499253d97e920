import type { PreparedVoice } from '../platform/voice';
import type { PlannedReminder } from './plannedReminder';
import type { ReminderPlan } from './reminderPlan';

/** What a delivery path needs from the `syncReminder` call that runs it. */
export interface PlanContext {
  plan: ReminderPlan & { due: number };
  voice: PreparedVoice;
  voiceError: string;
  /** The record to store once the platform has accepted the reminder. */
  record: PlannedReminder;
  /** True while no newer call has superseded this one. */
  isCurrent(): boolean;
  /** The fresh look at the day when the reminder falls due. */
  isStillPlanned(): Promise<boolean>;
  /** Settles once this call's scheduling job has ended, its record stored. */
  schedulingEnded: Promise<void>;
}

/** Speech is used only when asked for and prepared without failure. */
export function usesVoice(context: PlanContext): boolean {
  return context.plan.speak && context.voiceError === '';
}
