export { syncReminder, type RefreshReminderState } from './syncReminder';
export { cancelAllReminders } from './cancelReminders';
export { holdKeepAliveLock } from './keepAlive';
export { platformLabel, requestNotificationPermission } from './notificationPermission';
export {
  isPlannedDelivered,
  plannedExercise,
  plannedReminderStorageKey,
  readPlannedReminder,
  selectionKeyOf,
  type PlannedReminder,
} from './plannedReminder';
export { reminderErrorEvent } from './reminderErrors';
export { scheduleKey } from './reminderPlan';
export { reminderSchedulerState, runSerially } from './schedulerState';
