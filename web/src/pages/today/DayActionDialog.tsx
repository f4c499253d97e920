import { useState, type FormEvent } from 'react';
import type { DayAction } from '../../domain/day';
import { Modal } from '../../app/Modal';
import { useCloseIfShown } from '../../app/useCloseIfShown';
import type { ShellPageProps } from '../../app/pageProps';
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

function DayActionForm({ action, props }: { action: DayAction; props: ShellPageProps }) {
  const [openedAt] = useState(() => toLocalInputValue(Date.now()));
  const now = useNow(nextMinuteAt);
  const close = () => props.setDayAction(null);
  const closeIfShown = useCloseIfShown(close);
  const submit = (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    const localTime = String(new FormData(event.currentTarget).get('at') ?? '');
    void confirmDayAction(props, action, localTime, closeIfShown);
  };
  return (
    <Modal title={dayActionTitles[action]} onClose={close} error={props.errorText}>
      <form onSubmit={submit}>
        <p>Already started? Adjust the time below. Breaks don’t count towards your next reminder.</p>
        <label>
          Time
          <input type="datetime-local" name="at" required defaultValue={openedAt} max={toLocalInputValue(now)} />
        </label>
        <div className="actions">
          <AppButton appearance="primary" type="submit" disabled={props.busy}>
            Confirm
          </AppButton>
          <AppButton appearance="secondary" onClick={close}>
            Cancel
          </AppButton>
        </div>
      </form>
    </Modal>
  );
}

/** The time picker behind the four day buttons; drawn by the shell while a day action is chosen. */
export function DayActionDialog(props: ShellPageProps) {
  if (!props.dayAction) return null;
  return <DayActionForm key={props.dayAction} action={props.dayAction} props={props} />;
}
