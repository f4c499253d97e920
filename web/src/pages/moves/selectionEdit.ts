import { orderExercises } from '../../domain/moves';
import type { Exercise, ExerciseSelection, SelectionMode } from '../../domain/records';

export interface SelectionDraft {
  mode: SelectionMode;
  /** Every move's id, enabled or not. */
  order: string[];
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
