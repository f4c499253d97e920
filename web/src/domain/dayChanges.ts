// When the figures of a day next change, so that the page can sleep until
// then instead of looking at the clock every second. Every answer is a moment
// after `now`, or null when the figure no longer changes with time alone.
import { activeMs, minuteMs, reminderCapMs, reminderDueAt, remainingActiveMs } from './day';
import type { Day } from './records';

function instant(text: string | null): number {
  return text === null ? Infinity : Date.parse(text);
}

/** The stretches that count at `t`: those begun by then and not yet ended. */
function countingAt(day: Day, t: number): number {
  let count = 0;
  for (const period of day.periods) {
    const start = instant(period.start);
    if (start <= t && t < instant(period.end)) count += 1;
  }
  return count;
}

/** The first start or end of a stretch after `t`, where the pace of the active time changes. */
function nextTurnAfter(day: Day, t: number): number {
  let next = Infinity;
  for (const period of day.periods) {
    for (const edge of [instant(period.start), instant(period.end)]) {
      if (edge > t && edge < next) next = edge;
    }
  }
  return next;
}

/** The first moment from `now` on at which the day's active time reaches `target`, or null. */
export function activeReachesAt(day: Day | null | undefined, target: number, now: number): number | null {
  if (!day || !Number.isFinite(target)) return null;
  let t = now;
  let active = activeMs(day, now);
  if (!Number.isFinite(active)) return null;
  while (active < target) {
    const pace = countingAt(day, t);
    const turn = nextTurnAfter(day, t);
    if (pace > 0) {
      const reached = t + Math.ceil((target - active) / pace);
      if (reached <= turn) return reached;
    }
    if (turn === Infinity) return null;
    active += pace * (turn - t);
    t = turn;
  }
  return t;
}

/** When the active day time, counted in whole minutes, shows its next minute. */
export function activeMinuteChangesAt(day: Day | null | undefined, now: number): number | null {
  const active = activeMs(day, now);
  if (!Number.isFinite(active)) return null;
  return activeReachesAt(day, (Math.floor(active / minuteMs) + 1) * minuteMs, now);
}

/** When the minutes left to the next reminder, rounded up, drop by one; null once none are left. */
export function minutesLeftChangeAt(day: Day | null | undefined, now: number): number | null {
  const remaining = remainingActiveMs(day, now);
  if (!day || !(remaining > 0)) return null;
  const shown = Math.ceil(remaining / minuteMs);
  return activeReachesAt(day, day.nextDueActiveMs - (shown - 1) * minuteMs, now);
}

/**
 * When this device's reminder turns due, or, while it is due, when it stops
 * being due because the day has run past the reminders' cap.
 */
export function dueStateChangesAt(day: Day | null | undefined, deviceId: string, now: number): number | null {
  if (!day || reminderDueAt(day, deviceId, now) === null) return null;
  if (remainingActiveMs(day, now) > 0) return activeReachesAt(day, day.nextDueActiveMs, now);
  return Date.parse(day.periods[0].start) + reminderCapMs;
}
