import { useState, type FormEvent } from 'react';
import { Modal } from '../../app/Modal';
import { useCloseIfShown } from '../../app/useCloseIfShown';
import type { ShellDialogProps } from '../../app/accountWrites';
import { useFormAsOpened } from '../../app/useFormAsOpened';
import { withFields } from '../../domain/fieldEdits';
import { nextMinuteAt, toLocalInputValue } from '../../app/formatters';
import { useNow } from '../../app/useNow';
import type { Activity } from '../../domain/records';
import { AppButton } from '../../ui/AppButton';
import { AmountFields } from '../AmountFields';
import { activityFromForm } from './saveActivity';

export const deleteQuestion = 'Delete this activity from your history?';

/** What the dialog opens with for a new activity. */
export function blankActivity(): Activity {
  return {
    id: crypto.randomUUID(),
    exerciseId: null,
    name: '',
    amount: 5,
    unit: 'minutes',
    at: new Date().toISOString(),
    status: 'done',
    note: '',
  };
}

// A record written elsewhere may carry an unreadable time; the field then starts empty and must be chosen.
function fieldTime(at: string): string {
  return Number.isNaN(Date.parse(at)) ? '' : toLocalInputValue(at);
}

const fieldNames = ['name', 'amount', 'unit', 'at', 'status', 'note'];

/** The texts the form shows for an activity. */
function activityTexts(activity: Activity): Record<string, string> {
  const { name, unit, status, note } = activity;
  return { name, amount: String(activity.amount), unit, at: fieldTime(activity.at), status, note };
}

export interface ActivityDialogProps extends ShellDialogProps {
  activity: Activity;
  /** The activity is in the history already, not a new one. */
  stored: boolean;
}

/** Logs, edits and deletes one activity; drawn by the shell while an activity is open. */
export function ActivityDialog({ activity, stored: storedNow, busy, errorText, onClose, repository, runBusy }: ActivityDialogProps) {
  const now = useNow(nextMinuteAt);
  const closeIfShown = useCloseIfShown(onClose);
  // An edit stays an edit when the record vanishes from the list meanwhile:
  // saving it must be refused, not write the record anew.
  const [stored] = useState(storedNow);
  const opened = useFormAsOpened();
  // What the changed fields are measured against: the activity opened, with any field refused since as stored.
  const [base, setBase] = useState(activity);

  // An edit writes only the fields the user changed, over the activity as stored then.
  const save = (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    const form = new FormData(event.currentTarget);
    const sent = opened.sending(event.currentTarget);
    void runBusy(async () => {
      const entered = activityFromForm(activity, form);
      try {
        await (stored
          ? repository.updateActivity(withFields(base, entered, sent.changed), base)
          : repository.save({ collection: 'activities', value: entered }));
      } catch (failure) {
        const rebased = opened.rebaseOnConflict(failure, { base, sent, fieldNames, textsOf: activityTexts });
        if (rebased) setBase(rebased);
        throw failure;
      }
      closeIfShown();
    }, 'Activity saved.');
  };

  const remove = () => {
    if (!window.confirm(deleteQuestion)) return;
    void runBusy(async () => {
      await repository.removeActivity(activity.id);
      closeIfShown();
    }, 'Activity deleted.');
  };

  return (
    <Modal title={stored ? 'Edit activity' : 'Log activity'} onClose={onClose} error={errorText}>
      <form ref={opened.form} onSubmit={save}>
        <label>
          What did you do?
          <input name="name" maxLength={160} required defaultValue={activity.name} />
        </label>
        <AmountFields amount={activity.amount} unit={activity.unit} />
        <label>
          When
          <input
            type="datetime-local"
            name="at"
            required
            defaultValue={fieldTime(activity.at)}
            max={toLocalInputValue(now)}
          />
        </label>
        <label>
          Status
          <select name="status" defaultValue={activity.status}>
            <option value="done">Done</option>
            <option value="skipped">Skipped</option>
          </select>
        </label>
        <label>
          Notes
          <textarea name="note" maxLength={2000} defaultValue={activity.note} />
        </label>
        <div className="actions">
          <AppButton appearance="primary" type="submit" disabled={busy}>
            Save activity
          </AppButton>
          {stored ? (
            <AppButton appearance="destructive" disabled={busy} onClick={remove}>
              Delete
            </AppButton>
          ) : null}
        </div>
      </form>
    </Modal>
  );
}
