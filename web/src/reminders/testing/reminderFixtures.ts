import { defaultAppState } from '../../domain/defaults';
import type { AppState, Day, Preferences } from '../../domain/records';

export { dayStart, workingDay } from '../../domain/testing/dayFixtures';

export const at = (iso: string): number => Date.parse(iso);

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
