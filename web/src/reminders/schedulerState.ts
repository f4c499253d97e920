// One per page: what this device has handed to its platform, and the work in flight.
export const reminderSchedulerState = {
  scheduleGeneration: 0,
  schedulingKey: '',
  lastScheduledKey: '',
  schedulingPromise: Promise.resolve() as Promise<void>,
  schedulingQueue: Promise.resolve() as Promise<unknown>,
  browserReminderTimer: undefined as ReturnType<typeof setTimeout> | undefined,
  stopListeningDue: undefined as (() => unknown) | undefined,
  releaseKeepAlive: undefined as (() => void) | undefined,
};

/** Runs jobs that touch the platform one at a time; a failed job does not block the next. */
export function runSerially<T>(job: () => Promise<T>): Promise<T> {
  const state = reminderSchedulerState;
  const run = state.schedulingQueue.then(job);
  state.schedulingQueue = run.catch(() => undefined);
  return run;
}
