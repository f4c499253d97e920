import { describe, expect, it } from 'vitest';
import { changedFields, EditConflict, editedRecord, mergeEdits, sameValue, withFields } from './fieldEdits';

interface Record {
  interval: number;
  phrase: string;
  sound: boolean;
  order?: string[];
}

const base: Record = { interval: 60, phrase: 'desk', sound: true, order: ['a', 'b'] };
const sentence = 'Changed on another device.';

function conflictOf(run: () => unknown): readonly string[] | null {
  try {
    run();
    return null;
  } catch (failure) {
    if (failure instanceof EditConflict) return failure.fields;
    throw failure;
  }
}

describe('the fields a user changed', () => {
  it.each([
    ['nothing', base, []],
    ['one field', { ...base, phrase: 'smug' }, ['phrase']],
    ['an order, by its entries', { ...base, order: ['b', 'a'] }, ['order']],
    ['a field taken away', { interval: 60, phrase: 'desk', sound: true }, ['order']],
  ] as const)('%s', (_, edited, changed) => {
    expect(changedFields(base, edited as Record)).toEqual(changed);
  });

  it('ignore the order of a record’s keys and an undefined field that is absent elsewhere', () => {
    expect(sameValue({ a: 1, b: { c: 2, d: 3 } }, { b: { d: 3, c: 2 }, a: 1 })).toBe(true);
    expect(sameValue({ a: 1, b: undefined }, { a: 1 })).toBe(true);
    expect(sameValue(['a', 'b'], ['b', 'a'])).toBe(false);
  });
});

describe('a save merged onto the stored record', () => {
  it.each<[string, Partial<Record>, Partial<Record>, Partial<Record> | null]>([
    ['keeps what another device stored in fields the user left alone', { phrase: 'smug' }, { interval: 45, sound: false }, { interval: 45, sound: false, phrase: 'smug' }],
    ['writes the user’s field when the store still holds the base', { interval: 30 }, {}, { interval: 30 }],
    ['counts the same change made elsewhere as no conflict', { interval: 30 }, { interval: 30 }, { interval: 30 }],
    ['refuses a field that both changed to different values', { interval: 30, phrase: 'smug' }, { interval: 45 }, null],
    ['refuses an order that both changed', { order: ['b', 'a'] }, { order: ['a', 'b', 'c'] }, null],
  ])('%s', (_, edits, elsewhere, merged) => {
    const stored = { ...base, ...elsewhere };
    const run = () => mergeEdits(base, { ...base, ...edits }, stored, sentence);
    if (merged === null) {
      expect(conflictOf(run)).toEqual(Object.keys(elsewhere));
      expect(run).toThrow(sentence);
    } else {
      expect(run()).toEqual({ ...base, ...merged });
    }
  });

  it('takes away a field only the user took away', () => {
    const { order: _, ...withoutOrder } = base;
    expect(mergeEdits(base, withoutOrder, { ...base, sound: false }, sentence)).toEqual({ ...withoutOrder, sound: false });
  });

  it('keeps stored fields the form does not know', () => {
    const stored = { ...base, tone: 'friendly' } as Record;
    expect(mergeEdits(base, { ...base, sound: false }, stored, sentence)).toEqual({ ...stored, sound: false });
  });
});

describe('the record a form sends', () => {
  it('takes each edited field’s base from the record it was edited from, every other field from the store', () => {
    const stored = { ...base, interval: 45, phrase: 'smug' };
    const { base: sentBase, value } = editedRecord(stored, [{ key: 'phrase', value: 'gravity', from: base }]);
    expect(sentBase).toEqual({ ...stored, phrase: 'desk' });
    expect(value).toEqual({ ...stored, phrase: 'gravity' });
    expect(changedFields(sentBase, value)).toEqual(['phrase']);
  });
});

describe('a dialog’s record', () => {
  it('takes only the named fields from what was entered', () => {
    const entered = { interval: 30, phrase: 'smug', sound: false };
    expect(withFields(base, entered, ['phrase', 'note'])).toEqual({ ...base, phrase: 'smug' });
  });
});
