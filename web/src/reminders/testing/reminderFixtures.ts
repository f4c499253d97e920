import { defaultAppState } from '../../domain/defaults';
import type { AppState, Day, Preferences } from '../../domain/records';

export const dayStart = '2024-03-01T08:00:00.000Z';
export const at = (iso: string): number => Date.parse(iso);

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

export function stateWith(day: Day | null, preferences: Partial<Preferences> = {}): AppState {
  const state = defaultAppState();
  return { ...state, day, preferences: { ...state.preferences, timezone: 'UTC', ...preferences } };
}

/** Collects the texts of `knt-reminder-error` events. */
export function collectReminderErrors(): string[] {
  const texts: string[] = [];
  window.addEventListener('knt-reminder-error', (event) => texts.push(String((event as CustomEvent).detail)));
  return texts;
}
