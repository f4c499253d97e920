import { orderExercises } from '../../domain/moves';
import type { Exercise, ExerciseSelection, SelectionMode } from '../../domain/records';

export interface SelectionDraft {
  mode: SelectionMode;
  /** Every move's id, enabled or not. */
  order: string[];
}

/**
 * The panel is made afresh when this changes (while the user holds no edit of
 * it). A reload may list the same moves in another order, or the selection's
 * fields in another order; neither is a change.
 */
export function selectionPanelKey(selection: ExerciseSelection, moves: readonly Exercise[]): string {
  const identities = moves
    .map((move) => [move.id, move.enabled, move.name] as const)
    .sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
  return JSON.stringify([selection.mode, selection.order, identities]);
}

export function storedOrder(moves: readonly Exercise[], selection: ExerciseSelection): string[] {
  return orderExercises(moves, selection).map((move) => move.id);
}

export function draftOf(moves: readonly Exercise[], selection: ExerciseSelection): SelectionDraft {
  return { mode: selection.mode, order: storedOrder(moves, selection) };
}

/** The enabled moves in the draft's order; disabled ones keep their places in the draft but are not shown. */
export function shownOrder(moves: readonly Exercise[], draft: SelectionDraft): Exercise[] {
  return orderExercises(moves, draft).filter((move) => move.enabled === true);
}

export function isChanged(draft: SelectionDraft, moves: readonly Exercise[], selection: ExerciseSelection): boolean {
  if (draft.mode !== selection.mode) return true;
  const stored = storedOrder(moves, selection);
  return stored.length !== draft.order.length || stored.some((id, index) => draft.order[index] !== id);
}

/** Exchanges the move with its enabled neighbour; every other entry stays where it is. */
export function moveInOrder(
  moves: readonly Exercise[],
  draft: SelectionDraft,
  id: string,
  direction: 'earlier' | 'later',
): SelectionDraft {
  const shown = shownOrder(moves, draft);
  const index = shown.findIndex((move) => move.id === id);
  const neighbour = index < 0 ? undefined : shown[direction === 'earlier' ? index - 1 : index + 1];
  if (!neighbour) return draft;
  const order = draft.order.map((entry) => (entry === id ? neighbour.id : entry === neighbour.id ? id : entry));
  return { ...draft, order };
}
