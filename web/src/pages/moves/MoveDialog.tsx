import { useState, type FormEvent } from 'react';
import { Modal } from '../../app/Modal';
import { useCloseIfShown } from '../../app/useCloseIfShown';
import type { ShellDialogProps } from '../../app/accountWrites';
import { useFormAsOpened } from '../../app/useFormAsOpened';
import { withFields } from '../../domain/fieldEdits';
import type { Exercise } from '../../domain/records';
import { exerciseSchema } from '../../domain/validation';
import { AppButton } from '../../ui/AppButton';
import { AmountFields } from '../AmountFields';
import { CategoryOptions } from './CategoryOptions';
import { categoryOf } from './moveFilters';

export const moveSavedText = 'Move saved.';

/** What the dialog opens with for a new move. */
export function blankMove(): Exercise {
  return {
    id: crypto.randomUUID(),
    name: '',
    amount: 10,
    unit: 'reps',
    enabled: true,
    tip: '',
    category: 'Other',
    weight: 1,
  };
}

const fieldNames = ['name', 'amount', 'unit', 'category', 'weight', 'tip', 'enabled'];

/** The texts the form shows for a move; an unticked box has none. */
function moveTexts(move: Exercise): Record<string, string> {
  const texts: Record<string, string> = {
    name: move.name,
    amount: String(move.amount),
    unit: move.unit,
    category: categoryOf(move),
    weight: String(move.weight ?? 1),
    tip: move.tip,
  };
  if (move.enabled === true) texts.enabled = 'on';
  return texts;
}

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

export interface MoveDialogProps extends ShellDialogProps {
  move: Exercise;
  /** The move is in the library already, not a new one. */
  stored: boolean;
}

// Adds or edits a move. The saved move is the one opened with the validated
// fields laid over it, so its id and fields the form does not show stay. An
// edit writes only the fields the user changed, over the move as stored then.
export function MoveDialog({ move, stored, busy, errorText, onClose, repository, runBusy }: MoveDialogProps) {
  const closeIfShown = useCloseIfShown(onClose);
  const opened = useFormAsOpened();
  // What the changed fields are measured against: the move opened, with any field refused since as stored.
  const [base, setBase] = useState(move);

  const submit = (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    const fields = fieldsOf(event.currentTarget);
    const sent = opened.sending(event.currentTarget);
    void runBusy(async () => {
      const valid = exerciseSchema.parse(fields);
      try {
        await repository.save(
          stored
            ? { collection: 'exercises', value: withFields(base, valid, sent.changed), base }
            : { collection: 'exercises', value: { ...move, ...valid } },
        );
      } catch (failure) {
        const rebased = opened.rebaseOnConflict(failure, { base, sent, fieldNames, textsOf: moveTexts });
        if (rebased) setBase(rebased);
        throw failure;
      }
      closeIfShown();
    }, moveSavedText);
  };

  return (
    <Modal title={stored ? 'Edit move' : 'Add a move'} onClose={onClose} error={errorText}>
      <form ref={opened.form} onSubmit={submit}>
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
