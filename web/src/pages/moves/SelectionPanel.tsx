import type { FormEvent } from 'react';
import { useFieldEdits } from '../../app/useFieldEdits';
import { editedRecord } from '../../domain/fieldEdits';
import type { Exercise, ExerciseSelection, SelectionMode } from '../../domain/records';
import { AppButton } from '../../ui/AppButton';
import { NotSavedNote } from '../../ui/NotSavedNote';
import { ArrowDownIcon, ArrowUpIcon } from '../../ui/icons';
import { draftOf, moveInOrder, shownOrder } from './selectionEdit';

export interface SelectionPanelProps {
  moves: Exercise[];
  selection: ExerciseSelection;
  busy: boolean;
  /** Saves the draft; `expected` is the selection its changed parts were made from. */
  onSave: (value: ExerciseSelection, expected: ExerciseSelection) => void;
}

// The mode and the order each follow the store until the user changes them
// (see useFieldEdits); a save writes only the changed ones.
export function SelectionPanel({ moves, selection, busy, onSave }: SelectionPanelProps) {
  const fields = useFieldEdits(selection, (stored: ExerciseSelection) => draftOf(moves, stored), busy);
  const draft = fields.shown;
  const shown = shownOrder(moves, draft);
  const changed = fields.changed;

  const submit = (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    if (busy || !changed) return;
    const { base, value } = editedRecord(selection, fields.edits((_, edit) => edit));
    onSave(value, base);
  };
  const shift = (id: string, direction: 'earlier' | 'later') => fields.change('order', moveInOrder(moves, draft, id, direction).order);

  return (
    <section className="panel move-selection" aria-label="Exercise selection">
      <form onSubmit={submit}>
        <h2>How to choose your next move</h2>
        <label>
          Exercise selection
          <select
            name="mode"
            value={draft.mode}
            disabled={busy}
            onChange={(event) => {
              fields.change('mode', event.currentTarget.value as SelectionMode);
            }}
          >
            <option value="random">Random, with weights</option>
            <option value="ordered">Fixed order</option>
          </select>
        </label>
        {draft.mode === 'random' ? (
          <p className="small">
            Each enabled move starts with weight 1. Edit a move to raise its random priority up to 10. Weight 3 gives
            three times the chance of weight 1. Repeats are possible; Swap chooses a different move.
          </p>
        ) : (
          <>
            <p className="small">
              Follow this order, continuing after the last logged or skipped move and looping back to the start.
              Disabled moves are skipped; weights are ignored.
            </p>
            <ol className="exercise-order">
              {shown.map((move, index) => (
                <li key={move.id}>
                  <span className="order-number">{index + 1}</span>
                  <span className="order-name">{move.name}</span>
                  <div className="order-actions">
                    <button
                      type="button"
                      className="icon-button"
                      aria-label={`Move ${move.name} earlier`}
                      disabled={busy || index === 0}
                      onClick={() => shift(move.id, 'earlier')}
                    >
                      <ArrowUpIcon size={18} />
                    </button>
                    <button
                      type="button"
                      className="icon-button"
                      aria-label={`Move ${move.name} later`}
                      disabled={busy || index === shown.length - 1}
                      onClick={() => shift(move.id, 'later')}
                    >
                      <ArrowDownIcon size={18} />
                    </button>
                  </div>
                </li>
              ))}
            </ol>
            {shown.length === 0 ? <p className="small">Enable some moves below to build your order.</p> : null}
          </>
        )}
        <div className="actions">
          <AppButton appearance="primary" type="submit" disabled={busy || !changed}>
            Save exercise selection
          </AppButton>
          <NotSavedNote shown={fields.notSaved} />
        </div>
        <p className="small">
          Changes apply when your reminder device opens a page or returns to the app. A reminder already shown stays the
          same until you finish, skip or swap it.
        </p>
      </form>
    </section>
  );
}
