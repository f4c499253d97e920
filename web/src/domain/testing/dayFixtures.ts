import type { Day } from '../records';

export const dayStart = '2024-03-01T08:00:00.000Z';

/** A day started at 08:00 UTC with a 60-minute countdown, working on `reminderDevice`. */
export function workingDay(reminderDevice: string, overrides: Partial<Day> = {}): Day {
  return {
    id: '00000000-0000-4000-8000-000000000001',
    status: 'working',
    periods: [{ start: dayStart, end: null }],
    changedAt: dayStart,
    nextDueActiveMs: 3_600_000,
    reminderDevice,
    ...overrides,
  };
}
