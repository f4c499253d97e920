import { memo, useMemo } from 'react';
import type { Activity } from '../../domain/records';
import { ArrowUpRightIcon, CheckIcon } from '../../ui/icons';
import { activityRows } from './activityRows';

export interface ActivityListProps {
  activities: readonly Activity[];
  onEdit: (activity: Activity) => void;
  /** The id of the control that takes the keyboard when the last row it could go to has gone. */
  keyboardReturn: string;
}

// Hundreds of rows: sorted and worded once per change of the list, not each time the page renders.
export const ActivityList = memo(function ActivityList({ activities, onEdit, keyboardReturn }: ActivityListProps) {
  const rows = useMemo(() => activityRows(activities), [activities]);
  if (rows.length === 0) return null;
  return (
    <div className="activity-list" data-keyboard-list data-keyboard-return={keyboardReturn}>
      {rows.map(({ activity, time, amount }) => (
        <button key={activity.id} type="button" className="activity-row" onClick={() => onEdit(activity)}>
          <span className={`activity-check ${activity.status}`}>
            <CheckIcon size={17} />
          </span>
          <span className="activity-name">
            <strong>{activity.name}</strong>
            <span>{time}</span>
          </span>
          <span>{amount}</span>
          <ArrowUpRightIcon size={17} />
        </button>
      ))}
    </div>
  );
});
