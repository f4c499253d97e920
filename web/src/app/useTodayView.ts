import { useMemo } from 'react';
import { dayKey, nextDateChangeAt, reminderDueAt, remainingActiveMs } from '../domain/day';
import { dueStateChangesAt } from '../domain/dayChanges';
import type { Activity, AppState } from '../domain/records';
import { useNow } from './useNow';

/** What the shell shows of the day at this moment. */
export interface TodayView {
  todaysActivities: Activity[];
  todaysDone: Activity[];
  working: boolean;
  onBreak: boolean;
  /** This device holds the day's reminders, or there is no open day to hold them. */
  holdsReminders: boolean;
  isDueNow: boolean;
}

/**
 * The day as this device sees it now. It renders its owner again by the clock
 * only when the prompt turns due or goes, or the date changes; the parts that
 * show time keep their own clock.
 */
export function useTodayView({ day, preferences, activities }: AppState, deviceId: string, signedIn: boolean): TodayView {
  const now = useNow((at) => Math.min(dueStateChangesAt(day, deviceId, at) ?? Infinity, nextDateChangeAt(at, preferences.timezone)));
  const today = dayKey(now, preferences.timezone);
  const todaysActivities = useMemo(
    () => activities.filter((activity) => dayKey(activity.at, preferences.timezone) === today),
    [activities, preferences.timezone, today],
  );
  const todaysDone = useMemo(() => todaysActivities.filter((activity) => activity.status === 'done'), [todaysActivities]);
  const working = day?.status === 'working';
  const isDueNow = signedIn && working && reminderDueAt(day, deviceId, now) !== null && remainingActiveMs(day, now) === 0;
  return {
    todaysActivities,
    todaysDone,
    working,
    onBreak: day?.status === 'break',
    holdsReminders: !day || day.status === 'ended' || day.reminderDevice === deviceId,
    isDueNow,
  };
}
