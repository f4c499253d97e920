import { FieldRefusal } from './failure';
import type { Activity } from './records';
import { activitySchema } from './validation';

export const futureTimeSentence = 'Choose a time that has already happened.';

/** The activity as the dialog stores it: its checked fields laid over it, so its id, move and import key stay. */
export function activityToSave(activity: Activity, now: number): Activity {
  if (Date.parse(activity.at) > now) throw new FieldRefusal(futureTimeSentence, ['at']);
  return { ...activity, ...activitySchema.parse(activity) };
}
