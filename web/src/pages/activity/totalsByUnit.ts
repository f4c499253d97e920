import type { Activity } from '../../domain/records';

/** Sum of done amounts per unit, units in the order each first occurs. */
export function totalsByUnit(activities: readonly Activity[]): Map<string, number> {
  const totals = new Map<string, number>();
  for (const activity of activities) {
    if (activity.status !== 'done') continue;
    totals.set(activity.unit, (totals.get(activity.unit) ?? 0) + activity.amount);
  }
  return totals;
}

export function matchesSearch(activity: Activity, search: string): boolean {
  return `${activity.name} ${activity.note}`.toLowerCase().includes(search.toLowerCase());
}
