import { describe, expect, it } from 'vitest';
import { activityToSave, futureTimeSentence } from './activityChecks';
import { defaultPreferences } from './defaults';
import { activityChangedSentence, moveChangedSentence, preferencesChangedSentence } from './failure';
import { EditConflict } from './fieldEdits';
import { refuseBrokenMerge } from './mergedRecordCheck';
import { preferencesSentences, preferencesToSave } from './preferencesChecks';
import type { Activity, Exercise, ExerciseSelection, Preferences } from './records';
import { ownActivity, ownMove } from './testing/recordFixtures';
import { exerciseSchema, selectionChangedSentence, selectionSchema } from './validation';

const now = Date.parse('2026-03-02T12:00:00.000Z');
const preferences: Preferences = { ...defaultPreferences(), reminderPhrase: 'gravity', customReminder: 'Go' };
const move: Exercise = { ...ownMove, weight: 2 };
const selection: ExerciseSelection = { mode: 'ordered', order: ['starter-0', 'starter-1'] };
const checkActivity = (record: Activity) => activityToSave(record, now);

interface MergeCase {
  name: string;
  check: (record: never) => unknown;
  stored: object;
  merged: object;
  sentence: string;
  /** The fields the refusal names; empty when the merged record is written. */
  broken: string[];
}

const cases: MergeCase[] = [
  {
    name: 'a custom phrase chosen here over a text cleared elsewhere',
    check: preferencesToSave,
    stored: { ...preferences, customReminder: '' },
    merged: { ...preferences, customReminder: '', reminderPhrase: 'custom' },
    sentence: preferencesChangedSentence,
    broken: ['reminderPhrase', 'customReminder'],
  },
  {
    name: 'a custom phrase over a text of blanks',
    check: preferencesToSave,
    stored: { ...preferences, customReminder: '   ' },
    merged: { ...preferences, customReminder: '   ', reminderPhrase: 'custom' },
    sentence: preferencesChangedSentence,
    broken: ['reminderPhrase', 'customReminder'],
  },
  {
    name: 'an interval outside 5 to 240 minutes',
    check: preferencesToSave,
    stored: preferences,
    merged: { ...preferences, intervalMinutes: 2.5 },
    sentence: preferencesChangedSentence,
    broken: ['intervalMinutes'],
  },
  {
    name: 'a custom text over 120 characters',
    check: preferencesToSave,
    stored: preferences,
    merged: { ...preferences, customReminder: 'x'.repeat(121) },
    sentence: preferencesChangedSentence,
    broken: ['customReminder'],
  },
  {
    name: 'preferences with a custom phrase and its text',
    check: preferencesToSave,
    stored: preferences,
    merged: { ...preferences, reminderPhrase: 'custom', intervalMinutes: 45 },
    sentence: preferencesChangedSentence,
    broken: [],
  },
  {
    name: 'preferences wrong already where the store holds them, the merge wrong nowhere else',
    check: preferencesToSave,
    stored: { ...preferences, intervalMinutes: 1 },
    merged: { ...preferences, intervalMinutes: 1, sound: false },
    sentence: preferencesChangedSentence,
    broken: [],
  },
  {
    name: 'a move with a weight of 0 and a blank name',
    check: exerciseSchema.parse,
    stored: move,
    merged: { ...move, weight: 0, name: ' ' },
    sentence: moveChangedSentence,
    broken: ['name', 'weight'],
  },
  {
    name: 'a move that keeps a category the store holds wrong already',
    check: exerciseSchema.parse,
    stored: { ...move, category: 'Legs' },
    merged: { ...move, category: 'Legs', amount: 40 },
    sentence: moveChangedSentence,
    broken: [],
  },
  {
    name: 'an activity at a time still to come',
    check: checkActivity,
    stored: ownActivity,
    merged: { ...ownActivity, at: '2026-03-02T12:05:00.000Z' },
    sentence: activityChangedSentence,
    broken: ['at'],
  },
  {
    name: 'an activity with an amount of 0',
    check: checkActivity,
    stored: ownActivity,
    merged: { ...ownActivity, amount: 0 },
    sentence: activityChangedSentence,
    broken: ['amount'],
  },
  {
    name: 'a move order naming a move twice',
    check: selectionSchema.parse,
    stored: selection,
    merged: { ...selection, order: ['starter-0', 'starter-0'] },
    sentence: selectionChangedSentence,
    broken: ['order'],
  },
];

describe('a merged record the form would refuse', () => {
  it.each(cases)('$name', ({ check, stored, merged, sentence, broken }) => {
    const run = () => refuseBrokenMerge(check as (record: object) => unknown, merged, stored, sentence);
    if (broken.length === 0) {
      expect(run).not.toThrow();
      return;
    }
    try {
      run();
      expect.unreachable();
    } catch (failure) {
      expect(failure).toBeInstanceOf(EditConflict);
      const conflict = failure as EditConflict;
      expect([conflict.message, [...conflict.fields].sort(), conflict.stored]).toEqual([sentence, [...broken].sort(), stored]);
    }
  });
});

describe('the checks the forms apply', () => {
  it.each([
    { name: 'an interval outside 5 to 240 minutes', changes: { intervalMinutes: 241 }, sentence: preferencesSentences.interval },
    { name: 'a custom phrase without text', changes: { reminderPhrase: 'custom', customReminder: ' ' }, sentence: preferencesSentences.customMissing },
    { name: 'a custom text over 120 characters', changes: { customReminder: 'x'.repeat(121) }, sentence: preferencesSentences.customTooLong },
    { name: 'every problem, the interval first', changes: { intervalMinutes: 0, reminderPhrase: 'custom', customReminder: '' }, sentence: preferencesSentences.interval },
  ])('refuse preferences with $name, in its own sentence', ({ changes, sentence }) => {
    expect(() => preferencesToSave({ ...preferences, ...changes })).toThrow(sentence);
  });

  it('keep the custom text trimmed', () => {
    expect(preferencesToSave({ ...preferences, reminderPhrase: 'custom', customReminder: '  Up you get ' }).customReminder).toBe('Up you get');
  });

  it('refuse an activity at a time still to come and keep the fields they do not check', () => {
    expect(() => checkActivity({ ...ownActivity, at: new Date(now + 1).toISOString() })).toThrow(futureTimeSentence);
    const tagged = { ...ownActivity, sourceKey: 'row-1' };
    expect(checkActivity(tagged)).toEqual(tagged);
  });
});
