import { catalogueCopy } from './catalogue';
import type { AppState, ExerciseSelection, Preferences } from './records';

export function defaultSelection(): ExerciseSelection {
  return { mode: 'random', order: [] };
}

function systemTimeZone(): string {
  return Intl.DateTimeFormat().resolvedOptions().timeZone;
}

export function defaultPreferences(): Preferences {
  return { intervalMinutes: 60, tone: 'cheeky', sound: true, timezone: systemTimeZone(), onboarding: false };
}

export function defaultAppState(): AppState {
  return {
    exercises: catalogueCopy(),
    activities: [],
    day: null,
    preferences: defaultPreferences(),
    selection: defaultSelection(),
  };
}
