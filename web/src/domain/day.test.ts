import { describe, expect, it } from 'vitest';
import { applyDayAction, claimReminderDevice, dayKey, isDayWritten, minuteMs, restartCountdown, startedWithInterval } from './day';
import type { Day } from './records';
import { workingDay } from './testing/dayFixtures';
import { itPassesVectors } from './vectors/vectorTests';

describe('working day vectors', () => itPassesVectors('day'));

const working: Day = workingDay('dev-1', { id: 'd1' });
const at = (iso: string) => Date.parse(iso);

describe('day changes never touch the day they are given', () => {
  it('break, resume and end return fresh periods and leave the input alone', () => {
    const before = structuredClone(working);
    const onBreak = applyDayAction(working, 'break', 60, 'dev-1', '2024-03-01T08:20:00.000Z', at('2024-03-01T09:00:00.000Z'));
    const resumed = applyDayAction(onBreak, 'resume', 60, 'dev-2', '2024-03-01T08:50:00.000Z', at('2024-03-01T09:00:00.000Z'));
    expect(working).toEqual(before);
    expect(onBreak.periods).toEqual([{ start: '2024-03-01T08:00:00.000Z', end: '2024-03-01T08:20:00.000Z' }]);
    expect(resumed.periods[0]).not.toBe(onBreak.periods[0]);
    expect(Object.keys(resumed)).toEqual(['id', 'status', 'periods', 'changedAt', 'nextDueActiveMs', 'reminderDevice']);
  });

  it('a start without a time uses now as a UTC text and a fresh id each time', () => {
    const now = at('2024-03-01T12:34:56.789Z');
    const a = applyDayAction(null, 'start', 60, 'dev-1', undefined, now);
    const b = applyDayAction(null, 'start', 60, 'dev-1', undefined, now);
    expect(a.changedAt).toBe('2024-03-01T12:34:56.789Z');
    expect(a.id).not.toBe(b.id);
  });

  it('restarting the countdown counts from the active time reached and keeps changedAt', () => {
    const snoozed = restartCountdown(working, 10, at('2024-03-01T09:05:00.000Z'));
    expect(snoozed.nextDueActiveMs).toBe(65 * 60_000 + 10 * 60_000);
    expect(snoozed.changedAt).toBe(working.changedAt);
    expect(snoozed.periods).not.toBe(working.periods);
    expect(working.nextDueActiveMs).toBe(3_600_000);
  });

  it.each([
    ['working', 'dev-2'],
    ['break', 'dev-2'],
  ] as const)('claiming a %s day moves the reminders to the claiming device', (status, device) => {
    expect(claimReminderDevice({ ...working, status }, device).reminderDevice).toBe(device);
  });

  it.each([null, { ...working, status: 'ended' as const }])('claiming without an open day is refused', (day) => {
    expect(() => claimReminderDevice(day, 'dev-2')).toThrow('Start your day first.');
  });
});

describe('a day write found on the library’s second run', () => {
  const now = at('2024-03-01T09:00:00.000Z');
  const started = applyDayAction(null, 'start', 60, 'dev-1', '2024-03-01T08:30:00.000Z', now);
  const onBreak = applyDayAction(working, 'break', 60, 'dev-1', '2024-03-01T08:40:00.000Z', now);
  const elsewhereBreak = applyDayAction(working, 'break', 60, 'dev-1', '2024-03-01T08:41:00.000Z', now);
  const otherStart = applyDayAction(null, 'start', 60, 'dev-2', '2024-03-01T08:30:00.000Z', now);

  it.each([
    ['the day this page started is stored', started, null, started, started.id, true],
    ['this page’s day is stored, then changed elsewhere', started, null, { ...started, status: 'break' as const }, started.id, true],
    ['another device’s day is stored', started, null, otherStart, otherStart.id, false],
    ['no day is stored', started, null, null, null, false],
    ['this page’s break is stored', onBreak, working, onBreak, working.id, true],
    ['a break at another moment is stored', onBreak, working, elsewhereBreak, working.id, false],
    ['the day as it was is stored', onBreak, working, working, working.id, false],
    ['the pointer names another day', onBreak, working, onBreak, 'other', false],
  ])('%s: %s', (_name, wanted, expected, stored, storedId, written) => {
    expect(isDayWritten(wanted, expected, stored, storedId)).toBe(written);
  });
});

describe('a start counts to the interval stored when it commits', () => {
  const started = applyDayAction(null, 'start', 60, 'dev-1', undefined, at('2024-03-01T09:00:00.000Z'));

  it.each([
    ['a new day takes the stored interval', started, null, 30, 30 * minuteMs],
    ['a new day after an ended one takes it too', started, { ...working, status: 'ended' as const }, 45, 45 * minuteMs],
    ['a change of the same day keeps its count', working, working, 30, working.nextDueActiveMs],
    ['an interval that cannot be stored keeps the count', started, null, 0, 60 * minuteMs],
  ])('%s', (_name, wanted, expected, interval, nextDue) => {
    const before = structuredClone(wanted);
    expect(startedWithInterval(wanted, expected, interval)).toMatchObject({ id: wanted.id, nextDueActiveMs: nextDue });
    expect(wanted).toEqual(before);
  });
});

describe('dayKey', () => {
  it('uses the device zone when none is given', () => {
    const noon = Date.UTC(2024, 2, 1, 12);
    const local = new Date(noon);
    const expected = [local.getFullYear(), local.getMonth() + 1, local.getDate()]
      .map((n, i) => String(n).padStart(i === 0 ? 4 : 2, '0'))
      .join('-');
    expect(dayKey(noon)).toBe(expected);
  });

  it('falls back to the device zone for an unknown zone name', () => {
    expect(dayKey('2024-03-01T12:00:00Z', 'Nowhere/Atlantis')).toBe(dayKey('2024-03-01T12:00:00Z'));
  });

  // A long history is read on every change of the day's list: building a
  // formatter per activity cost tens of milliseconds each time.
  it.each([
    ['a zone', 'Asia/Kathmandu', 1],
    ['an unknown zone name', 'Nowhere/Lemuria', 2],
  ])('builds the formatter of %s once, however many dates it reads', (_case, zone, builds) => {
    const Original = Intl.DateTimeFormat;
    let built = 0;
    Intl.DateTimeFormat = class extends Original {
      constructor(...args: ConstructorParameters<typeof Original>) {
        built += 1;
        super(...args);
      }
    } as typeof Original;
    try {
      const keys = new Set<string>();
      for (let hour = 0; hour < 500; hour++) keys.add(dayKey(at('2024-03-01T00:00:00Z') + hour * 3_600_000, zone));
      expect(keys.size).toBeGreaterThan(20);
      expect(built).toBe(builds);
    } finally {
      Intl.DateTimeFormat = Original;
    }
  });
});
