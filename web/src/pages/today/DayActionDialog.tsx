import { useState, type FormEvent } from 'react';
import type { DayAction } from '../../domain/day';
import { Modal } from '../../app/Modal';
import type { ShellDialogProps } from '../../app/accountWrites';
import { useCloseIfShown } from '../../app/useCloseIfShown';
import { nextMinuteAt, toLocalInputValue } from '../../app/formatters';
import { useNow } from '../../app/useNow';
import { AppButton } from '../../ui/AppButton';
import { confirmDayAction } from './todayActions';

export const dayActionTitles: Record<DayAction, string> = {
  start: 'Start my day',
  break: 'Take a break',
  resume: 'End break',
  end: 'End my day',
};

export interface DayActionDialogProps extends ShellDialogProps {
  action: DayAction;
  deviceId: string;
}

/** The time picker behind the four day buttons; drawn by the shell while a day action is chosen. */
export function DayActionDialog({ action, deviceId, busy, errorText, onClose, repository, runBusy }: DayActionDialogProps) {
  const [openedAt] = useState(() => toLocalInputValue(Date.now()));
  const now = useNow(nextMinuteAt);
  const closeIfShown = useCloseIfShown(onClose);
  const submit = (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    const localTime = String(new FormData(event.currentTarget).get('at') ?? '');
    void confirmDayAction({ repository, runBusy }, deviceId, action, localTime, closeIfShown);
  };
  return (
    <Modal title={dayActionTitles[action]} onClose={onClose} error={errorText}>
      <form onSubmit={submit}>
        <p>Already started? Adjust the time below. Breaks don’t count towards your next reminder.</p>
        <label>
          Time
          <input type="datetime-local" name="at" required defaultValue={openedAt} max={toLocalInputValue(now)} />
        </label>
        <div className="actions">
          <AppButton appearance="primary" type="submit" disabled={busy}>
            Confirm
          </AppButton>
          <AppButton appearance="secondary" onClick={onClose}>
            Cancel
          </AppButton>
        </div>
      </form>
    </Modal>
  );
}
