import { reminderSchedulerState } from './schedulerState';

/**
 * Holds a Web Lock while a desktop reminder is pending, so the web view keeps
 * the page alive to confirm it. Without the Web Locks API nothing is held.
 */
export function holdKeepAliveLock(): Promise<void> {
  const locks = typeof navigator === 'undefined' ? undefined : navigator.locks;
  if (!locks) return Promise.resolve();
  return new Promise<void>((resolve, reject) => {
    locks
      .request(`kinetta-reminder-${crypto.randomUUID()}`, { mode: 'exclusive' }, () => {
        return new Promise<void>((release) => {
          reminderSchedulerState.releaseKeepAlive = release;
          resolve();
        });
      })
      .catch(reject);
  });
}

export function releaseKeepAliveLock(): void {
  const release = reminderSchedulerState.releaseKeepAlive;
  reminderSchedulerState.releaseKeepAlive = undefined;
  release?.();
}
