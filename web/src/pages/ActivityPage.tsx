import { useMemo } from 'react';
import type { Activity } from '../domain/records';
import { ActivityList } from './activity/ActivityList';
import { matchesSearch, totalsByUnit } from './activity/totalsByUnit';

export { ActivityDialog } from './activity/ActivityDialog';

const searchId = 'activity-search';
const totalFormat = new Intl.NumberFormat(undefined, { maximumFractionDigits: 3 });

export interface ActivityPageProps {
  activities: Activity[];
  search: string;
  onSearchChange: (text: string) => void;
  onEditActivity: (activity: Activity) => void;
}

export function ActivityPage({ activities, search, onSearchChange, onEditActivity }: ActivityPageProps) {
  const totals = useMemo(() => [...totalsByUnit(activities)], [activities]);
  const shown = useMemo(() => activities.filter((activity) => matchesSearch(activity, search)), [activities, search]);
  return (
    <>
      <p className="intro">
        A record of the little things that add up. Online history shows your latest 500 records, including imported
        entries.
      </p>
      {totals.length > 0 ? (
        <div className="totals">
          {totals.map(([unit, total]) => (
            <span key={unit}>
              <strong>{totalFormat.format(total)}</strong> {unit}
            </span>
          ))}
        </div>
      ) : null}
      <label className="search">
        Search activity
        <input
          id={searchId}
          type="search"
          placeholder="Walks, swings, cycling…"
          value={search}
          onChange={(event) => onSearchChange(event.target.value)}
        />
      </label>
      <ActivityList activities={shown} onEdit={onEditActivity} keyboardReturn={searchId} />
      {activities.length === 0 ? (
        <div className="empty-state">
          <h3>A fresh start.</h3>
          <p>Log an activity, or import your history from Slatebook in Settings.</p>
        </div>
      ) : null}
    </>
  );
}
