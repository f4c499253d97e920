import { maxIntervalMinutes, minIntervalMinutes } from './day';
import { FieldRefusal } from './failure';
import type { Preferences } from './records';
import { customReminderPhraseId } from './reminderText';

export const customReminderLimit = 120;

export const preferencesSentences = {
  interval: 'Choose 5–240 minutes.',
  customMissing: 'Enter your reminder text.',
  customTooLong: 'Keep your reminder text to 120 characters.',
} as const;

interface PreferencesProblem {
  sentence: string;
  fields: (keyof Preferences)[];
}

/** What Settings refuse in the preferences, in the order the form names them. The interval is whole minutes, as the field asks. */
function preferencesProblems(preferences: Preferences): PreferencesProblem[] {
  const problems: PreferencesProblem[] = [];
  const minutes = preferences.intervalMinutes;
  if (!Number.isInteger(minutes) || minutes < minIntervalMinutes || minutes > maxIntervalMinutes) {
    problems.push({ sentence: preferencesSentences.interval, fields: ['intervalMinutes'] });
  }
  const custom = preferences.customReminder ?? '';
  if (preferences.reminderPhrase === customReminderPhraseId && custom.trim() === '') {
    problems.push({ sentence: preferencesSentences.customMissing, fields: ['reminderPhrase', 'customReminder'] });
  }
  if (custom.length > customReminderLimit) problems.push({ sentence: preferencesSentences.customTooLong, fields: ['customReminder'] });
  return problems;
}

/**
 * The preferences as they are written, the custom text kept trimmed; refused
 * with the first problem's sentence, naming every field found wrong.
 */
export function preferencesToSave(edited: Preferences): Preferences {
  const problems = preferencesProblems(edited);
  if (problems.length > 0) throw new FieldRefusal(problems[0].sentence, [...new Set(problems.flatMap((problem) => problem.fields))]);
  return { ...edited, customReminder: (edited.customReminder ?? '').trim() };
}
