import { describe, expect, it } from 'vitest';
import { defaultSelection } from './defaults';
import { readStoredSelection } from './storedSelection';

describe('a stored selection', () => {
  it.each([
    ['absent', undefined],
    ['null', null],
    ['with a duplicate id', { mode: 'ordered', order: ['a', 'a'] }],
    ['with an unknown mode', { mode: 'shuffle', order: [] }],
  ])('%s reads as the default selection', (_label, stored) => {
    expect(readStoredSelection(stored)).toEqual(defaultSelection());
  });

  it('that passes is read in normalised form', () => {
    expect(readStoredSelection({ order: ['b'], mode: 'ordered', x: 1 })).toEqual({ mode: 'ordered', order: ['b'] });
  });
});
