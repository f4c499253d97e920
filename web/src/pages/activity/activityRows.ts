import type { Activity } from '../../domain/records';
import { compareText } from '../../domain/textOrder';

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

/** One row of an activity list, with its texts made. */
export interface ActivityRow {
  activity: Activity;
  time: string;
  amount: string;
}

export function activityRows(activities: readonly Activity[]): ActivityRow[] {
  return newestFirst(activities).map((activity) => ({
    activity,
    time: activityTimeText(activity),
    amount: `${String(activity.amount)} ${activity.unit}`,
  }));
}
