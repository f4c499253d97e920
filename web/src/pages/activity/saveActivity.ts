import { DomainRefusal } from '../../domain/failure';
import type { Activity } from '../../domain/records';
import { activitySchema } from '../../domain/validation';
import { toIsoString } from '../../app/formatters';

export const futureTimeSentence = 'Choose a time that has already happened.';

/**
 * The activity to store from the dialog's form: the validated fields laid over
 * the activity being edited, so its id, move and import key stay.
 */
export function activityFromForm(activity: Activity, form: FormData, now: number = Date.now()): Activity {
  const at = toIsoString(String(form.get('at') ?? ''));
  if (Date.parse(at) > now) throw new DomainRefusal(futureTimeSentence);
  const fields = activitySchema.parse({
    ...activity,
    name: String(form.get('name') ?? ''),
    amount: Number(form.get('amount')),
    unit: String(form.get('unit') ?? ''),
    at,
    note: String(form.get('note') ?? ''),
    status: String(form.get('status') ?? ''),
  });
  return { ...activity, ...fields };
}
