import type { Activity, Exercise } from '../domain/records';
import { ActivityDialog } from '../pages/ActivityPage';
import { MoveDialog } from '../pages/MyMovesPage';
import { ImportReviewDialog } from '../pages/SettingsPage';
import { DayActionDialog } from '../pages/TodayPage';
import type { AccountWrites } from './accountWrites';
import type { ShellDialogs as Dialogs } from './useShellDialogs';

export interface ShellDialogsProps extends AccountWrites {
  dialogs: Dialogs;
  exercises: readonly Exercise[];
  activities: readonly Activity[];
  deviceId: string;
  busy: boolean;
  errorText: string;
  onDismissError: () => void;
}

const isStored = (records: readonly { id: string }[], id: string) => records.some((record) => record.id === id);

// Drawn in this order; each draws nothing while it has nothing open. A dialog
// opened on another record is made afresh, so nothing typed in one reaches the next.
export function ShellDialogs(props: ShellDialogsProps) {
  const { dialogs, exercises, activities, deviceId, busy, errorText, onDismissError, repository, runBusy } = props;
  const shared = { busy, errorText, repository, runBusy };
  // The error line a dialog showed goes with it: once closed, the page's own line does not keep it.
  // A line already there when it opened is the page's, and stays.
  const closing = (dialog: { close(): void }) => () => {
    dialog.close();
    if (errorText !== dialogs.errorTextAtOpen()) onDismissError();
  };
  const { dayAction, move, activity, importReview } = dialogs;
  return (
    <>
      {dayAction.value ? (
        <DayActionDialog key={dayAction.value} action={dayAction.value} deviceId={deviceId} onClose={closing(dayAction)} {...shared} />
      ) : null}
      {move.value ? (
        <MoveDialog key={move.value.id} move={move.value} stored={isStored(exercises, move.value.id)} onClose={closing(move)} {...shared} />
      ) : null}
      {activity.value ? (
        <ActivityDialog
          key={activity.value.id}
          activity={activity.value}
          stored={isStored(activities, activity.value.id)}
          onClose={closing(activity)}
          {...shared}
        />
      ) : null}
      {importReview.value ? <ImportReviewDialog preview={importReview.value} onClose={closing(importReview)} {...shared} /> : null}
    </>
  );
}
