import type { Exercise, Preferences, ReminderMessage, ReminderPhrase } from './records';

export const reminderPhrases: readonly ReminderPhrase[] = Object.freeze(
  (
    [
      ['fat-man', 'Get up, fat man, move.'],
      ['off-your-ass', 'Off your ass. You can do it.'],
      ['chair-can-wait', 'Kinetta. The chair can wait.'],
      ['soulmate', 'Your chair isn’t your soulmate. Move.'],
      ['bum', 'Less sitting. More getting off your bum.'],
      ['future-you', 'Future you says thanks. Kinetta.'],
      ['desk', 'The desk will survive without you.'],
      ['gravity', 'Give gravity something to work with.'],
      ['smug', 'Tiny effort. Big smug feeling.'],
      ['friendly', 'Time for a little movement. You’ve got this.'],
    ] as const
  ).map(([id, text]) => Object.freeze({ id, text })),
);

export const defaultReminderPhraseId = 'chair-can-wait';
export const customReminderPhraseId = 'custom';
export const noMoveReminderBody = 'Open Kinetta and enable a move for your reminders.';

type PhrasePreferences = Pick<Preferences, 'reminderPhrase' | 'tone' | 'customReminder'>;

export function reminderPhraseId(preferences: PhrasePreferences): string {
  if (preferences.reminderPhrase !== undefined && preferences.reminderPhrase !== null) return preferences.reminderPhrase;
  return preferences.tone === 'friendly' ? 'friendly' : defaultReminderPhraseId;
}

/** The user's own reminder text as stored; a stored value that is no text counts as none. */
export function storedCustomReminder(preferences: Pick<Preferences, 'customReminder'>): string {
  const custom: unknown = preferences.customReminder;
  return typeof custom === 'string' ? custom : '';
}

export function reminderPhraseText(preferences: PhrasePreferences): string {
  const id = reminderPhraseId(preferences);
  const custom = storedCustomReminder(preferences).trim();
  if (id === customReminderPhraseId && custom !== '') return custom;
  const phrase = reminderPhrases.find((p) => p.id === id) ?? reminderPhrases.find((p) => p.id === defaultReminderPhraseId);
  return phrase!.text;
}

export function reminderMessage(preferences: PhrasePreferences, move: Exercise | null | undefined): ReminderMessage {
  const title = reminderPhraseText(preferences);
  const body = move
    ? `Time for ${String(move.amount)} ${move.unit === 'reps' ? move.name : `${move.unit} of ${move.name}`}.`
    : noMoveReminderBody;
  const joiner = /[.!?]$/.test(title) ? '' : '.';
  return { title, body, spoken: `${title}${joiner} ${body}` };
}
