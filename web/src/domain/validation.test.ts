import { describe, expect, it } from 'vitest';
import { defaultSelection } from './defaults';
import { DomainRefusal } from './failure';
import { checkSelectionUnchanged, exerciseSchema, selectionSchema, ValidationError } from './validation';
import { itPassesVectors } from './vectors/vectorTests';

describe('validator vectors', () => itPassesVectors('validators'));

describe('validation failures', () => {
  it('list every problem found, with its field', () => {
    try {
      exerciseSchema.parse({ name: ' ', amount: 0, unit: 'reps', enabled: 'yes', tip: '' });
      expect.unreachable();
    } catch (error) {
      expect(error).toBeInstanceOf(ValidationError);
      expect((error as ValidationError).problems.map((p) => p.path)).toEqual(['name', 'amount', 'enabled']);
    }
  });

  it('never leave an undefined value in a result', () => {
    const result = exerciseSchema.parse({ name: 'a', amount: 1, unit: 'u', enabled: true, tip: '', weight: undefined });
    expect(Object.keys(result)).toEqual(['name', 'amount', 'unit', 'enabled', 'tip']);
  });

  it('return a copy of the order', () => {
    const order = ['a'];
    const result = selectionSchema.parse({ mode: 'ordered', order });
    expect(result.order).not.toBe(order);
  });

  it('tell a changed selection apart from an invalid one', () => {
    expect(() => checkSelectionUnchanged({ mode: 'ordered', order: ['a'] }, defaultSelection())).toThrow(DomainRefusal);
    expect(() => checkSelectionUnchanged({ mode: 'ordered', order: ['a', 'a'] }, defaultSelection())).toThrow(ValidationError);
  });
});
