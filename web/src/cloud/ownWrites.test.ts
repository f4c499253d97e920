import { describe, expect, it } from 'vitest';
import { EditConflict } from '../domain/fieldEdits';
import { OwnWrites } from './ownWrites';

interface Prefs {
  interval: number;
  sound: boolean;
}

const sentence = 'Changed on another device.';
const form: Prefs = { interval: 60, sound: true };
const path = 'people/u/settings/preferences';

/** The second save's outcome: the record it writes, or the fields it is refused for. */
function secondSave(own: OwnWrites, edited: Prefs, stored: Prefs, at = path): Prefs | readonly string[] {
  try {
    return own.merge(at, form, edited, stored, sentence);
  } catch (failure) {
    if (failure instanceof EditConflict) return failure.fields;
    throw failure;
  }
}

describe('a save measured from a record that this device’s own earlier save changed', () => {
  it.each<[string, Prefs, Prefs | readonly string[], string?]>([
    ['writes over the value this device put there from the same base', { interval: 40, sound: true }, { interval: 45, sound: true }],
    ['refuses a value another device put there', { interval: 50, sound: true }, ['interval']],
    ['refuses the own value once it stands in another document', { interval: 40, sound: true }, ['interval'], 'people/u/exercises/x'],
    ['keeps the other fields the store holds', { interval: 40, sound: false }, { interval: 45, sound: false }],
  ])('%s', (_, stored, outcome, at) => {
    const own = new OwnWrites();
    own.merge(path, form, { interval: 40, sound: true }, form, sentence);
    expect(secondSave(own, { interval: 45, sound: true }, stored, at)).toEqual(outcome);
  });

  it('refuses a value this device wrote from another base', () => {
    const own = new OwnWrites();
    own.merge(path, { interval: 30, sound: true }, { interval: 40, sound: true }, { interval: 30, sound: true }, sentence);
    expect(secondSave(own, { interval: 45, sound: true }, { interval: 40, sound: true })).toEqual(['interval']);
  });

  it('notes nothing for a save it refuses, nor for one whose merged record the form’s check refuses', () => {
    const own = new OwnWrites();
    expect(secondSave(own, { interval: 40, sound: true }, { interval: 50, sound: true })).toEqual(['interval']);
    const refusedByCheck = () => {
      throw new EditConflict(sentence, ['interval'], form);
    };
    expect(() => own.merge(path, form, { interval: 40, sound: true }, form, sentence, refusedByCheck)).toThrow(EditConflict);
    expect(secondSave(own, { interval: 45, sound: true }, { interval: 40, sound: true })).toEqual(['interval']);
  });
});
