import type { Activity } from '../../domain/records';
import { compareText } from '../../domain/textOrder';
import { ArrowUpRightIcon, CheckIcon } from '../../ui/icons';

const timeFormat = new Intl.DateTimeFormat('en-NZ', { month: 'short', day: 'numeric', hour: 'numeric', minute: '2-digit' });

export function activityTimeText(activity: Activity): string {
  const date = new Date(activity.at);
  // A record written elsewhere with an unreadable time must not take the list down.
  const time = Number.isNaN(date.getTime()) ? activity.at : timeFormat.format(date);
  return activity.status === 'skipped' ? `${time} · Skipped` : time;
}

/** Newest first by the `at` text, which the page always writes in one form. */
export function newestFirst(activities: readonly Activity[]): Activity[] {
  return [...activities].sort((a, b) => compareText(b.at, a.at));
}

export interface ActivityListProps {
  activities: readonly Activity[];
  onEdit: (activity: Activity) => void;
}

export function ActivityList({ activities, onEdit }: ActivityListProps) {
  if (activities.length === 0) return null;
  return (
    <div className="activity-list">
      {newestFirst(activities).map((activity) => (
        <button key={activity.id} type="button" className="activity-row" onClick={() => onEdit(activity)}>
          <span className={`activity-check ${activity.status}`}>
            <CheckIcon size={17} />
          </span>
          <span className="activity-name">
            <strong>{activity.name}</strong>
            <span>{activityTimeText(activity)}</span>
          </span>
          <span>{`${String(activity.amount)} ${activity.unit}`}</span>
          <ArrowUpRightIcon size={17} />
        </button>
      ))}
    </div>
  );
}
