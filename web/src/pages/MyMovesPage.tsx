import { useState } from 'react';
import type { AccountWrites } from '../app/accountWrites';
import type { Exercise, ExerciseSelection } from '../domain/records';
import { CategoryOptions } from './moves/CategoryOptions';
import { MoveCard } from './moves/MoveCard';
import { countLine, groupMoves, noFilter, type MoveFilter } from './moves/moveFilters';
import { SelectionPanel } from './moves/SelectionPanel';

export { MoveDialog } from './moves/MoveDialog';

export const selectionSavedText = 'Exercise selection saved.';

// Where the keyboard goes when a switched-off move leaves a list of only enabled moves and no card is left beside it.
const enabledOnlyId = 'moves-enabled-only';

// The user's library: the catalogue with their own changes and moves, by category.
export interface MyMovesPageProps extends AccountWrites {
  exercises: Exercise[];
  selection: ExerciseSelection;
  busy: boolean;
  onEditMove: (move: Exercise) => void;
}

export function MyMovesPage({ exercises, selection, busy, onEditMove, repository, runBusy }: MyMovesPageProps) {
  const [filter, setFilter] = useState<MoveFilter>(noFilter);
  const groups = groupMoves(exercises, filter);
  const change = (part: Partial<MoveFilter>) => setFilter((current) => ({ ...current, ...part }));

  // The switch writes only `enabled`, so an edit of the move made elsewhere stays.
  const toggle = (move: Exercise, enabled: boolean) => void runBusy(() => repository.switchMove(move, enabled));
  const saveSelection = (value: ExerciseSelection, expected: ExerciseSelection) =>
    void runBusy(() => repository.save({ collection: 'selection', value, expected }), selectionSavedText);

  return (
    <>
      <p className="intro">
        Your exercise library. Switch on the moves you want in reminders and adjust their amounts to suit you. Choose a
        fixed order or give your favourite moves more random priority.
      </p>
      <SelectionPanel moves={exercises} selection={selection} busy={busy} onSave={saveSelection} />
      <div className="move-filters">
        <label>
          Search moves
          <input
            type="search"
            placeholder="Search exercises or equipment"
            value={filter.search}
            onChange={(event) => change({ search: event.currentTarget.value })}
          />
        </label>
        <label>
          Movement category
          <select value={filter.category} onChange={(event) => change({ category: event.currentTarget.value })}>
            <option value="">All categories</option>
            <CategoryOptions />
          </select>
        </label>
        <label className="checkbox">
          <input
            id={enabledOnlyId}
            type="checkbox"
            checked={filter.enabledOnly}
            onChange={(event) => change({ enabledOnly: event.currentTarget.checked })}
          />
          Only enabled moves
        </label>
      </div>
      <p className="move-count" role="status">
        {countLine(exercises, filter)}
      </p>
      {groups.map(({ category, moves }) => (
        <section key={category} className="move-category" aria-label={category}>
          <div className="section-heading">
            <h2>{category}</h2>
            <span className="small">{moves.length} moves</span>
          </div>
          <div className="move-grid" data-keyboard-list data-keyboard-return={enabledOnlyId}>
            {moves.map((move) => (
              <MoveCard key={move.id} move={move} busy={busy} onToggle={toggle} onEdit={onEditMove} />
            ))}
          </div>
        </section>
      ))}
      {groups.length === 0 ? (
        <div className="empty-state">
          <h3>No matching moves.</h3>
          <p>Try another search or category, or turn off “Only enabled moves”.</p>
        </div>
      ) : null}
    </>
  );
}
