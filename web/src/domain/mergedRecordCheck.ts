import { FieldRefusal } from './failure';
import { EditConflict } from './fieldEdits';
import { ValidationError } from './validation';

// Two devices may each save a change the form accepts that together make a
// record the form refuses (a custom phrase from one, its text cleared by the
// other). The form's own check runs on the merged record before it is written.

/** The fields `check` refuses in the record; none when it passes. */
export function refusedFields<R>(check: (record: R) => unknown, record: R): string[] {
  try {
    check(record);
    return [];
  } catch (failure) {
    if (failure instanceof FieldRefusal) return [...failure.fields];
    if (failure instanceof ValidationError) return [...new Set(failure.problems.map((problem) => problem.path.split('.')[0]))];
    throw failure;
  }
}

/**
 * Refuses, as a change made on another device, a merged record that the
 * form's check refuses in a field it passes in the stored record. A field
 * stored wrong already is the form's to mend, as when no other device wrote.
 */
export function refuseBrokenMerge<R extends object>(check: (record: R) => unknown, merged: R, stored: R, sentence: string): void {
  const wrongAlready = refusedFields(check, stored);
  const broken = refusedFields(check, merged).filter((field) => !wrongAlready.includes(field));
  if (broken.length > 0) throw new EditConflict(sentence, broken, structuredClone(stored));
}
