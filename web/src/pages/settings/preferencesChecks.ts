import { maxIntervalMinutes, minIntervalMinutes } from '../../domain/day';
import { DomainRefusal } from '../../domain/failure';
import type { Preferences } from '../../domain/records';
import { customReminderPhraseId } from '../../domain/reminderText';

export const customReminderLimit = 120;

export const preferencesSentences = {
  interval: 'Choose 5–240 minutes.',
  customMissing: 'Enter your reminder text.',
  customTooLong: 'Keep your reminder text to 120 characters.',
} as const;

/**
 * The preferences as they are written: checked in a fixed order so the first
 * problem is the one shown, the custom text kept trimmed. The interval is
 * whole minutes, as the form's field asks.
 */
export function preferencesToSave(edited: Preferences): Preferences {
  const minutes = edited.intervalMinutes;
  if (!Number.isInteger(minutes) || minutes < minIntervalMinutes || minutes > maxIntervalMinutes) {
    throw new DomainRefusal(preferencesSentences.interval);
  }
  const custom = edited.customReminder ?? '';
  if (edited.reminderPhrase === customReminderPhraseId && custom.trim() === '') {
    throw new DomainRefusal(preferencesSentences.customMissing);
  }
  if (custom.length > customReminderLimit) throw new DomainRefusal(preferencesSentences.customTooLong);
  return { ...edited, customReminder: custom.trim() };
}
