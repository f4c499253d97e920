import { DomainRefusal } from './failure';
import type { Day, DayPeriod, Preferences } from './records';

export const minuteMs = 60_000;
/** No reminder falls due at or after this long past the start of the day's first period. */
export const reminderCapMs = 18 * 60 * minuteMs;
/** How far back the time of a day change may lie. */
export const dayChangeWindowMs = 24 * 60 * minuteMs;
export const minIntervalMinutes = 5;
export const maxIntervalMinutes = 240;

export type DayAction = 'start' | 'break' | 'resume' | 'end';

export const daySentences = {
  timeOutOfWindow: 'Choose a time in the past 24 hours.',
  intervalOutOfRange: 'Choose an interval from 5 to 240 minutes.',
  alreadyStarted: 'Your day has already started.',
  startBeforePreviousEnd: 'Start after your previous day ended.',
  notStarted: 'Start your day first.',
  beforeLastChange: 'Choose a time after your last day or break change.',
  notOnBreak: 'You are not on a break.',
  alreadyOnBreak: 'You are already on a break.',
  changedElsewhere: 'Your day changed on another device. Reopen Today to review it before trying again.',
} as const;

function instant(text: string): number {
  return Date.parse(text);
}

function copyPeriods(periods: readonly DayPeriod[]): DayPeriod[] {
  return periods.map((p) => ({ start: p.start, end: p.end }));
}

function isValidInterval(minutes: number): boolean {
  return Number.isFinite(minutes) && minutes >= minIntervalMinutes && minutes <= maxIntervalMinutes;
}

export function activeMs(day: Day | null | undefined, now: number = Date.now()): number {
  if (!day) return 0;
  let total = 0;
  for (const period of day.periods) {
    const end = period.end ? instant(period.end) : now;
    total += Math.max(0, Math.min(now, end) - instant(period.start));
  }
  return total;
}

export function remainingActiveMs(day: Day | null | undefined, now: number = Date.now()): number {
  if (!day) return 0;
  return Math.max(0, day.nextDueActiveMs - activeMs(day, now));
}

/** When this device's next reminder falls due, in epoch milliseconds, or null. */
export function reminderDueAt(day: Day | null | undefined, deviceId: string, now: number = Date.now()): number | null {
  if (!day || day.status !== 'working' || day.reminderDevice !== deviceId) return null;
  const limit = instant(day.periods[0]?.start ?? '') + reminderCapMs;
  if (!(now < limit)) return null;
  const due = now + day.nextDueActiveMs - activeMs(day, now);
  return due < limit ? due : null;
}

function dayChangeKey(day: Day | null | undefined): string | null {
  if (!day) return null;
  const parts: unknown[] = [day.id, day.status, day.changedAt, day.nextDueActiveMs, day.reminderDevice];
  return parts.map((v) => (v === undefined || v === null ? '' : String(v))).join('|');
}

/** Guards a day write against a change that another device made since the day was read. */
export function checkDayUnchanged(
  expected: Day | null | undefined,
  stored: Day | null | undefined,
  storedId: string | null | undefined,
): void {
  const expectedId = expected ? expected.id : null;
  if ((storedId ?? null) !== expectedId || dayChangeKey(expected) !== dayChangeKey(stored)) {
    throw new DomainRefusal(daySentences.changedElsewhere);
  }
}

function samePeriods(a: readonly DayPeriod[], b: readonly DayPeriod[]): boolean {
  return a.length === b.length && a.every((period, i) => period.start === b[i].start && period.end === b[i].end);
}

/**
 * True when the stored day already holds the wanted write. The cloud library
 * runs a transaction again when the answer to its commit was lost, and the
 * second run then finds this write: a day started here carries an id made
 * here; any other change is known by the day's whole content.
 */
export function isDayWritten(
  wanted: Day,
  expected: Day | null | undefined,
  stored: Day | null | undefined,
  storedId: string | null | undefined,
): boolean {
  if (!stored || storedId !== wanted.id) return false;
  if (wanted.id !== (expected?.id ?? null)) return true;
  return dayChangeKey(stored) === dayChangeKey(wanted) && samePeriods(stored.periods, wanted.periods);
}

/** A day being started counts to the interval stored when the start commits, whatever the screen showed. */
export function startedWithInterval(wanted: Day, expected: Day | null | undefined, intervalMinutes: number): Day {
  if (wanted.id === (expected?.id ?? null) || !isValidInterval(intervalMinutes)) return wanted;
  return { ...wanted, periods: copyPeriods(wanted.periods), nextDueActiveMs: intervalMinutes * minuteMs };
}

export function applyDayAction(
  day: Day | null | undefined,
  action: DayAction,
  intervalMinutes: number,
  deviceId: string,
  at?: string,
  now: number = Date.now(),
): Day {
  const changeAt = at ?? new Date(now).toISOString();
  const t = instant(changeAt);
  if (Number.isNaN(t) || t > now || t < now - dayChangeWindowMs) throw new DomainRefusal(daySentences.timeOutOfWindow);
  if (!isValidInterval(intervalMinutes)) throw new DomainRefusal(daySentences.intervalOutOfRange);

  if (action === 'start') {
    if (day && day.status !== 'ended') throw new DomainRefusal(daySentences.alreadyStarted);
    if (day && t < instant(day.changedAt)) throw new DomainRefusal(daySentences.startBeforePreviousEnd);
    return {
      id: crypto.randomUUID(),
      status: 'working',
      periods: [{ start: changeAt, end: null }],
      changedAt: changeAt,
      nextDueActiveMs: intervalMinutes * minuteMs,
      reminderDevice: deviceId,
    };
  }

  if (!day || day.status === 'ended') throw new DomainRefusal(daySentences.notStarted);
  if (t < instant(day.changedAt)) throw new DomainRefusal(daySentences.beforeLastChange);
  if (action === 'resume' && day.status !== 'break') throw new DomainRefusal(daySentences.notOnBreak);
  if (action === 'break' && day.status !== 'working') throw new DomainRefusal(daySentences.alreadyOnBreak);

  const periods = copyPeriods(day.periods);
  if (day.status === 'working') periods[periods.length - 1].end = changeAt;
  if (action === 'resume') periods.push({ start: changeAt, end: null });
  const status = action === 'break' ? 'break' : action === 'end' ? 'ended' : 'working';
  return {
    id: day.id,
    status,
    periods,
    changedAt: changeAt,
    nextDueActiveMs: day.nextDueActiveMs,
    reminderDevice: action === 'resume' ? deviceId : day.reminderDevice,
  };
}

export function restartCountdown(day: Day, minutes: number, now: number = Date.now()): Day {
  return { ...day, periods: copyPeriods(day.periods), nextDueActiveMs: activeMs(day, now) + minutes * minuteMs };
}

export interface PreferencesChange {
  preferences: Preferences;
  day: Day | null;
}

/** A preferences write; a changed interval restarts the countdown of an open day. */
export function applyPreferences(
  state: { day: Day | null | undefined; preferences: Preferences },
  next: Preferences,
  deviceId: string,
  now: number = Date.now(),
): PreferencesChange {
  if (!isValidInterval(next.intervalMinutes)) throw new DomainRefusal(daySentences.intervalOutOfRange);
  const day = state.day ?? null;
  if (day && day.status !== 'ended' && next.intervalMinutes !== state.preferences.intervalMinutes) {
    const restarted = restartCountdown(day, next.intervalMinutes, now);
    if (day.status === 'working') restarted.reminderDevice = deviceId;
    return { preferences: next, day: restarted };
  }
  return { preferences: next, day };
}

export function claimReminderDevice(day: Day | null | undefined, deviceId: string): Day {
  if (!day || day.status === 'ended') throw new DomainRefusal(daySentences.notStarted);
  return { ...day, periods: copyPeriods(day.periods), reminderDevice: deviceId };
}

// Building a formatter costs far more than using one, and the page asks for
// the date of every loaded activity: one formatter per zone name, kept.
const dateFormatters = new Map<string, Intl.DateTimeFormat>();

function makeDateFormatter(timeZone: string | undefined): Intl.DateTimeFormat {
  const options: Intl.DateTimeFormatOptions = {
    timeZone,
    calendar: 'gregory',
    numberingSystem: 'latn',
    year: 'numeric',
    month: '2-digit',
    day: '2-digit',
  };
  try {
    return new Intl.DateTimeFormat('en-CA', options);
  } catch {
    // An unknown zone name falls back to the device's zone rather than breaking the page.
    return new Intl.DateTimeFormat('en-CA', { ...options, timeZone: undefined });
  }
}

function dateFormatter(timeZone: string | undefined): Intl.DateTimeFormat {
  const key = timeZone ?? '';
  let formatter = dateFormatters.get(key);
  if (!formatter) {
    formatter = makeDateFormatter(timeZone);
    dateFormatters.set(key, formatter);
  }
  return formatter;
}

/**
 * The calendar date (YYYY-MM-DD) of a time in a zone, built from the date's
 * parts: engines disagree on the formatted string but not on its parts. A time
 * that cannot be read has no date (empty text).
 */
export function dayKey(time: string | number, zone?: string | null): string {
  const ms = typeof time === 'number' ? time : instant(time);
  if (!Number.isFinite(new Date(ms).getTime())) return '';
  const parts = dateFormatter(zone ?? undefined).formatToParts(ms);
  const part = (type: Intl.DateTimeFormatPartTypes) => parts.find((p) => p.type === type)?.value ?? '';
  return `${part('year').padStart(4, '0')}-${part('month')}-${part('day')}`;
}

/** Longer than any calendar day, daylight-saving changes included. */
const longestDayMs = 48 * 60 * minuteMs;
const dateChanges = new Map<string, { from: number; at: number }>();

/**
 * The first moment after `now` at which `dayKey` in the zone differs from
 * today's: the zone's next midnight, found on the zone's own calendar so that
 * daylight-saving days come out right.
 */
export function nextDateChangeAt(now: number, zone?: string | null): number {
  const key = zone ?? '';
  const known = dateChanges.get(key);
  if (known && known.from <= now && now < known.at) return known.at;
  const today = dayKey(now, zone);
  let before = now;
  let after = now + longestDayMs;
  if (dayKey(after, zone) === today) return after;
  while (after - before > 1) {
    const middle = before + Math.floor((after - before) / 2);
    if (dayKey(middle, zone) === today) before = middle;
    else after = middle;
  }
  dateChanges.set(key, { from: now, at: after });
  return after;
}
