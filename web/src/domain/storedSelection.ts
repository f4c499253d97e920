import { defaultSelection } from './defaults';
import type { ExerciseSelection } from './records';
import { selectionSchema, ValidationError } from './validation';

/**
 * The selection as stored, read for load and for the write's comparison. An
 * absent document, and one that no longer passes the checks, read as the
 * default selection so that one bad document cannot block every load and every
 * save; the next save replaces it.
 */
export function readStoredSelection(stored: unknown): ExerciseSelection {
  if (stored === undefined || stored === null) return defaultSelection();
  try {
    return selectionSchema.parse(stored);
  } catch (error) {
    if (error instanceof ValidationError) return defaultSelection();
    throw error;
  }
}
