import { exerciseCategories } from '../../domain/catalogue';
import type { Exercise } from '../../domain/records';
import { compareText } from '../../domain/textOrder';

export interface MoveFilter {
  search: string;
  /** Empty for every category. */
  category: string;
  enabledOnly: boolean;
}

export const noFilter: MoveFilter = { search: '', category: '', enabledOnly: false };

/** The section a move is shown in: its category when it is one of ours, else "Other", as the move dialog reads it. */
export function categoryOf(move: Exercise): string {
  const { category } = move;
  return category !== undefined && (exerciseCategories as readonly string[]).includes(category) ? category : 'Other';
}

export function passesFilter(move: Exercise, filter: MoveFilter): boolean {
  if (filter.category !== '' && categoryOf(move) !== filter.category) return false;
  if (filter.enabledOnly && move.enabled !== true) return false;
  const needle = filter.search.trim().toLocaleLowerCase();
  const haystack = `${move.name} ${move.category ?? ''} ${move.tip}`.toLocaleLowerCase();
  return haystack.includes(needle);
}

export interface MoveGroup {
  category: string;
  moves: Exercise[];
}

/** The moves that pass, one group per category in the catalogue's order, each sorted by name. */
export function groupMoves(moves: readonly Exercise[], filter: MoveFilter): MoveGroup[] {
  const shown = moves.filter((move) => passesFilter(move, filter));
  return exerciseCategories
    .map((category) => ({
      category,
      moves: shown.filter((move) => categoryOf(move) === category).sort((a, b) => compareText(a.name, b.name)),
    }))
    .filter((group) => group.moves.length > 0);
}

export function countLine(moves: readonly Exercise[], filter: MoveFilter): string {
  const passing = moves.filter((move) => passesFilter(move, filter)).length;
  const enabled = moves.filter((move) => move.enabled === true).length;
  return `${passing} of ${moves.length} moves · ${enabled} enabled for reminders`;
}
