import type { FormEvent } from 'react';
import { Modal } from '../../app/Modal';
import { useCloseIfShown } from '../../app/useCloseIfShown';
import type { ShellPageProps } from '../../app/pageProps';
import type { Exercise } from '../../domain/records';
import { exerciseSchema } from '../../domain/validation';
import { AppButton } from '../../ui/AppButton';
import { AmountFields } from '../AmountFields';
import { CategoryOptions } from './CategoryOptions';
import { categoryOf } from './moveFilters';

export const moveSavedText = 'Move saved.';

/** The form's fields as entered; the validator decides what is kept. */
function fieldsOf(form: HTMLFormElement) {
  const data = new FormData(form);
  const text = (name: string) => String(data.get(name) ?? '');
  return {
    name: text('name'),
    amount: Number(text('amount')),
    unit: text('unit'),
    category: text('category'),
    weight: Number(text('weight')),
    tip: text('tip'),
    enabled: data.get('enabled') !== null,
  };
}

function MoveForm({ move, stored, props }: { move: Exercise; stored: boolean; props: ShellPageProps }) {
  const { setEditingMove, errorText, busy, runBusy, repository } = props;
  const close = () => setEditingMove(null);
  const closeIfShown = useCloseIfShown(close);

  const submit = (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    const fields = fieldsOf(event.currentTarget);
    void runBusy(async () => {
      const valid = exerciseSchema.parse(fields);
      await repository.save({ collection: 'exercises', value: { ...move, ...valid } });
      closeIfShown();
    }, moveSavedText);
  };

  return (
    <Modal title={stored ? 'Edit move' : 'Add a move'} onClose={close} error={errorText}>
      <form onSubmit={submit}>
        <label>
          Move name
          <input name="name" type="text" maxLength={160} required defaultValue={move.name} />
        </label>
        <AmountFields amount={move.amount} unit={move.unit} />
        <label>
          Category
          <select name="category" defaultValue={categoryOf(move)}>
            <CategoryOptions />
          </select>
        </label>
        <label>
          Random weight
          <input name="weight" type="number" min="1" max="10" step="1" required defaultValue={move.weight ?? 1} />
        </label>
        <span className="small">1 is normal priority; 3 gives three times the random chance. Used only in random mode.</span>
        <label>
          A helpful note
          <textarea name="tip" maxLength={300} defaultValue={move.tip} />
        </label>
        <label className="checkbox">
          <input name="enabled" type="checkbox" defaultChecked={move.enabled === true} />
          Include in reminders
        </label>
        <AppButton appearance="primary" type="submit" disabled={busy}>
          Save move
        </AppButton>
      </form>
    </Modal>
  );
}

// Adds or edits a move. The saved move is the one opened with the validated
// fields laid over it, so its id and fields the form does not show stay.
export function MoveDialog(props: ShellPageProps) {
  const { editingMove, appState } = props;
  if (!editingMove) return null;
  const stored = appState.exercises.some((entry) => entry.id === editingMove.id);
  return <MoveForm key={editingMove.id} move={editingMove} stored={stored} props={props} />;
}
