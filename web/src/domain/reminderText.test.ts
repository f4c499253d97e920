import { describe, expect, it } from 'vitest';
import { exerciseCatalogue } from './catalogue';
import { defaultPreferences } from './defaults';
import { reminderMessage, reminderPhraseId, reminderPhrases } from './reminderText';
import { exerciseSchema } from './validation';
import { itPassesVectors } from './vectors/vectorTests';

describe('reminder text vectors', () => itPassesVectors('texts'));

describe('reminder phrases', () => {
  it('offer ten phrases with chair-can-wait as the default', () => {
    expect(reminderPhrases.map((p) => p.id)).toEqual([
      'fat-man', 'off-your-ass', 'chair-can-wait', 'soulmate', 'bum', 'future-you', 'desk', 'gravity', 'smug', 'friendly',
    ]);
    expect(reminderPhraseId(defaultPreferences())).toBe('chair-can-wait');
    expect(reminderPhraseId({ ...defaultPreferences(), reminderPhrase: 'custom' })).toBe('custom');
  });

  it.each([
    ['a number', 42],
    ['null', null],
    ['an object', { text: 'Stand up' }],
    ['a list', ['Stand up']],
  ])('read a stored custom text that is %s as none, the default phrase in its place', (_, stored) => {
    const preferences = { ...defaultPreferences(), reminderPhrase: 'custom', customReminder: stored as unknown as string };
    expect(reminderMessage(preferences, null).title).toBe('Kinetta. The chair can wait.');
  });

  it('stay within the host limits for the longest valid inputs', () => {
    const move = exerciseSchema.parse({ name: 'n'.repeat(160), amount: 99_999.123456789, unit: 'u'.repeat(30), enabled: true, tip: '' });
    const preferences = { ...defaultPreferences(), reminderPhrase: 'custom', customReminder: 'c'.repeat(120) };
    const message = reminderMessage(preferences, { id: 'x', ...move });
    expect(message.title.length).toBeLessThanOrEqual(160);
    expect(message.body.length).toBeLessThanOrEqual(400);
    expect(message.spoken.length).toBeLessThanOrEqual(400);
    for (const phrase of reminderPhrases) {
      const spoken = reminderMessage({ ...defaultPreferences(), reminderPhrase: phrase.id }, exerciseCatalogue[38]).spoken;
      expect(spoken.length).toBeLessThanOrEqual(400);
    }
  });
});
