import type { Preferences } from '../../domain/records';

/**
 * The stored preferences as one text, the same whatever order their fields
 * arrived in: the rhythm panel is made afresh only when a value changed.
 */
export function preferencesKey(preferences: Preferences): string {
  const fields = Object.entries(preferences)
    .filter(([, value]) => value !== undefined)
    .sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
  return JSON.stringify(fields);
}
