import { describe, expect, it } from 'vitest';
import { activeMs, dayKey, minuteMs, nextDateChangeAt, reminderDueAt, remainingActiveMs } from './day';
import { activeMinuteChangesAt, dueStateChangesAt, minutesLeftChangeAt } from './dayChanges';
import type { Day, DayPeriod } from './records';

const at = (iso: string) => Date.parse(iso);
const now = at('2024-03-01T09:00:00.000Z');
const iso = (ms: number) => new Date(ms).toISOString();
const ago = (minutes: number, ms = 0) => iso(now - minutes * minuteMs - ms);

function day(periods: DayPeriod[], nextDueActiveMs: number, overrides: Partial<Day> = {}): Day {
  return {
    id: 'd1',
    status: 'working',
    periods,
    changedAt: periods[0].start,
    nextDueActiveMs,
    reminderDevice: 'here',
    ...overrides,
  };
}

const open = (start: string): DayPeriod => ({ start, end: null });
const closed = (start: string, end: string): DayPeriod => ({ start, end });

// What the Today page shows of the day: the active time in whole minutes, the
// minutes left rounded up, and whether the prompt is up on this device.
const shown = {
  activeMinutes: (d: Day, t: number) => Math.floor(activeMs(d, t) / minuteMs),
  minutesLeft: (d: Day, t: number) => Math.ceil(remainingActiveMs(d, t) / minuteMs),
  due: (d: Day, t: number) => reminderDueAt(d, 'here', t) !== null && remainingActiveMs(d, t) === 0,
};

const changes = {
  activeMinutes: activeMinuteChangesAt,
  minutesLeft: minutesLeftChangeAt,
  due: (d: Day, t: number) => dueStateChangesAt(d, 'here', t),
};

const days: Array<[string, Day]> = [
  ['working 30 minutes, 30 left', day([open(ago(30))], 60 * minuteMs)],
  ['working, 60,001 ms left', day([open(ago(30))], 30 * minuteMs + 60_001)],
  ['working, seconds into a minute', day([open(ago(12, 25_500))], 60 * minuteMs)],
  ['working, due 1 ms from now', day([open(ago(60, -1))], 60 * minuteMs)],
  ['working and due', day([open(ago(61))], 60 * minuteMs)],
  ['working and due, 1 ms before the cap', day([open(ago(18 * 60, -1))], 60 * minuteMs)],
  ['snoozed to a fraction of a millisecond', day([open(ago(7))], 7 * minuteMs + 300_000.6)],
  ['resumed after a break', day([closed(ago(90), ago(70)), open(ago(20, 4_000))], 60 * minuteMs)],
  ['started ahead of this clock by another device', day([closed(ago(50), ago(40)), open(iso(now + 90_500))], 30 * minuteMs)],
  ['two stretches at once', day([open(ago(10)), open(ago(5, 30_000))], 60 * minuteMs)],
  ['a second stretch beginning ahead of this clock', day([open(ago(10, 30_000)), open(iso(now + 10_000))], 60 * minuteMs)],
  ['a stretch ending ahead of this clock', day([closed(ago(10), iso(now + 20_000))], 60 * minuteMs)],
  ['on a break', day([closed(ago(50), ago(10))], 60 * minuteMs, { status: 'break' })],
  ['ended', day([closed(ago(50), ago(10))], 60 * minuteMs, { status: 'ended' })],
  ['working on another device', day([open(ago(30))], 60 * minuteMs, { reminderDevice: 'elsewhere' })],
];

describe('when a figure of the day next changes', () => {
  describe.each(Object.keys(shown) as Array<keyof typeof shown>)('%s', (figure) => {
    it.each(days)('%s: the same until the moment named, different from it on', (_name, d) => {
      const next = changes[figure](d, now);
      const value = shown[figure](d, now);
      if (next === null) {
        for (const later of [1, minuteMs, 18 * 60 * minuteMs, 7 * 24 * 60 * minuteMs]) {
          expect(shown[figure](d, now + later)).toBe(value);
        }
        return;
      }
      expect(next).toBeGreaterThan(now);
      for (const before of [now + Math.floor((next - now) / 2), Math.ceil(next) - 1]) {
        expect(shown[figure](d, before)).toBe(value);
      }
      expect(shown[figure](d, next)).not.toBe(value);
    });
  });

  it.each([
    ['an active minute', activeMinuteChangesAt(days[0][1], now), now + minuteMs],
    ['the countdown at 60,001 ms left', minutesLeftChangeAt(days[1][1], now), now + 1],
    ['the prompt, due 1 ms from now', dueStateChangesAt(days[3][1], 'here', now), now + 1],
    ['the prompt at the cap', dueStateChangesAt(days[5][1], 'here', now), now + 1],
    ['an active minute, before a stretch that has not begun', activeMinuteChangesAt(days[8][1], now), now + 90_500 + minuteMs],
  ])('names the exact moment of %s', (_case, actual, expected) => {
    expect(actual).toBe(expected);
  });

  it('names nothing for a day whose times cannot be read', () => {
    const unreadable = day([open('not a time')], 60 * minuteMs);
    expect([activeMinuteChangesAt(unreadable, now), minutesLeftChangeAt(unreadable, now), dueStateChangesAt(unreadable, 'here', now)]).toEqual([null, null, null]);
    expect([activeMinuteChangesAt(null, now), minutesLeftChangeAt(null, now), dueStateChangesAt(null, 'here', now)]).toEqual([null, null, null]);
  });
});

describe('the next change of date in a zone', () => {
  it.each([
    ['UTC', '2024-03-01T11:30:00.000Z', '2024-03-02T00:00:00.000Z'],
    ['Pacific/Auckland', '2024-03-01T11:30:00.000Z', '2024-03-02T11:00:00.000Z'],
    ['Pacific/Auckland', '2024-03-01T10:59:59.999Z', '2024-03-01T11:00:00.000Z'],
    ['Europe/Berlin, a day of 23 hours', '2024-03-30T23:30:00.000Z', '2024-03-31T22:00:00.000Z'],
    ['Europe/Berlin, a day of 25 hours', '2024-10-26T22:30:00.000Z', '2024-10-27T23:00:00.000Z'],
    ['America/Santiago, clocks put forward at midnight', '2024-09-08T03:30:00.000Z', '2024-09-08T04:00:00.000Z'],
  ])('%s from %s: %s', (zoneName, from, expected) => {
    const zone = zoneName.split(',')[0];
    const next = nextDateChangeAt(at(from), zone);
    expect(iso(next)).toBe(expected);
    expect(dayKey(next - 1, zone)).toBe(dayKey(at(from), zone));
    expect(dayKey(next, zone)).not.toBe(dayKey(at(from), zone));
    // Asked again later the same day, it names the same midnight.
    expect(nextDateChangeAt(next - 1, zone)).toBe(next);
  });

  it('follows the device zone when none is given', () => {
    const from = at('2024-06-15T12:00:00.000Z');
    const next = nextDateChangeAt(from);
    const local = new Date(from);
    expect(next).toBe(new Date(local.getFullYear(), local.getMonth(), local.getDate() + 1).getTime());
  });
});
