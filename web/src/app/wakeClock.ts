/**
 * Timers count the time the machine was awake, not the wall clock: a machine
 * that slept through midnight would otherwise show yesterday until the wait
 * ran out. So a shown page looks at the wall clock at least this often.
 */
export const longestWaitMs = 60_000;

export type VisibleDocument = Pick<Document, 'hidden' | 'addEventListener' | 'removeEventListener'>;

interface Waiter {
  at: number;
  wake: () => void;
}

/**
 * The page's one clock. Parts of the page that show time ask to be woken at
 * the moment their figure changes; the clock keeps a single timer for the
 * earliest of those moments, none at all while the page is hidden, and wakes
 * everyone at once when the page is shown again.
 */
export class WakeClock {
  private readonly waiters = new Set<Waiter>();
  private timer: ReturnType<typeof setTimeout> | undefined;
  // The latest wall-clock time seen since everyone last asked afresh.
  private lastSeen = Date.now();

  constructor(private readonly page: VisibleDocument) {}

  /** Calls `wake` once: at the wall-clock moment `at`, or as soon as the page is shown again. */
  wakeAt(at: number, wake: () => void): () => void {
    const waiter = { at, wake };
    if (this.waiters.size === 0) {
      this.page.addEventListener('visibilitychange', this.onVisibilityChange);
      this.lastSeen = Date.now();
    }
    this.waiters.add(waiter);
    this.schedule();
    return () => {
      this.waiters.delete(waiter);
      if (this.waiters.size === 0) this.stop();
    };
  }

  private readonly onVisibilityChange = () => {
    if (this.page.hidden) {
      this.clearTimer();
      return;
    }
    this.lastSeen = Date.now();
    this.wake(() => true);
  };

  private readonly onTimer = () => {
    this.timer = undefined;
    const now = Date.now();
    // A clock set back would keep every moment asked for far away: all ask again from the clock as it is now.
    const setBack = now < this.lastSeen;
    this.lastSeen = now;
    this.wake((waiter) => setBack || waiter.at <= now);
  };

  private wake(isDue: (waiter: Waiter) => boolean): void {
    const due = [...this.waiters].filter(isDue);
    for (const waiter of due) this.waiters.delete(waiter);
    for (const waiter of due) waiter.wake();
    if (this.waiters.size === 0) this.stop();
    else this.schedule();
  }

  private schedule(): void {
    if (this.page.hidden) return;
    const now = Date.now();
    this.lastSeen = Math.max(this.lastSeen, now);
    let earliest = now + longestWaitMs;
    for (const waiter of this.waiters) earliest = Math.min(earliest, waiter.at);
    // Always set afresh: a timer set earlier counts from a wall clock that may have moved since.
    this.clearTimer();
    this.timer = setTimeout(this.onTimer, Math.max(0, earliest - now));
  }

  private clearTimer(): void {
    if (this.timer !== undefined) clearTimeout(this.timer);
    this.timer = undefined;
  }

  private stop(): void {
    this.clearTimer();
    this.page.removeEventListener('visibilitychange', this.onVisibilityChange);
  }
}
