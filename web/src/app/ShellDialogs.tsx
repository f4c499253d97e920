import type { Activity, Exercise } from '../domain/records';
import { ActivityDialog } from '../pages/ActivityPage';
import { MoveDialog } from '../pages/MyMovesPage';
import { ImportReviewDialog } from '../pages/SettingsPage';
import { DayActionDialog } from '../pages/TodayPage';
import type { AccountWrites } from './accountWrites';
import type { ErrorOrigin, RunBusy } from './useBusyRunner';
import type { OpenDialog, ShellDialogs as Dialogs } from './useShellDialogs';

type Dialog = Pick<OpenDialog<unknown>, 'origin' | 'close'>;

export interface ShellDialogsProps extends AccountWrites {
  dialogs: Dialogs;
  exercises: readonly Exercise[];
  activities: readonly Activity[];
  deviceId: string;
  busy: boolean;
  errorText: string;
  /** Takes the error line away when it came from the given dialog's opening. */
  onDismissErrorFrom: (origin: ErrorOrigin) => void;
}

const isStored = (records: readonly { id: string }[], id: string) => records.some((record) => record.id === id);

// Drawn in this order; each draws nothing while it has nothing open. A dialog
// opened on another record is made afresh, so nothing typed in one reaches the next.
export function ShellDialogs(props: ShellDialogsProps) {
  const { dialogs, exercises, activities, deviceId, busy, errorText, onDismissErrorFrom, repository, runBusy } = props;
  // Each dialog's actions tag their error lines with its opening: once it is closed, the page does not keep
  // them. Any other line (the page's own, a failed read's) stays.
  const forDialog = (dialog: Dialog) => ({
    busy,
    errorText,
    repository,
    runBusy: ((action, successText) => runBusy(action, successText, dialog.origin)) satisfies RunBusy,
    onClose: () => {
      dialog.close();
      onDismissErrorFrom(dialog.origin);
    },
  });
  const { dayAction, move, activity, importReview } = dialogs;
  return (
    <>
      {dayAction.value ? (
        <DayActionDialog key={dayAction.value} action={dayAction.value} deviceId={deviceId} {...forDialog(dayAction)} />
      ) : null}
      {move.value ? (
        <MoveDialog key={move.value.id} move={move.value} stored={isStored(exercises, move.value.id)} {...forDialog(move)} />
      ) : null}
      {activity.value ? (
        <ActivityDialog
          key={activity.value.id}
          activity={activity.value}
          stored={isStored(activities, activity.value.id)}
          {...forDialog(activity)}
        />
      ) : null}
      {importReview.value ? <ImportReviewDialog preview={importReview.value} {...forDialog(importReview)} /> : null}
    </>
  );
}
