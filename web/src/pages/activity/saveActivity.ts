import { activityToSave } from '../../domain/activityChecks';
import type { Activity } from '../../domain/records';
import { toIsoString } from '../../app/formatters';

/** The activity to store from the dialog's form, over the activity being edited. */
export function activityFromForm(activity: Activity, form: FormData, now: number = Date.now()): Activity {
  const entered = {
    ...activity,
    name: String(form.get('name') ?? ''),
    amount: Number(form.get('amount')),
    unit: String(form.get('unit') ?? ''),
    at: toIsoString(String(form.get('at') ?? '')),
    note: String(form.get('note') ?? ''),
    status: String(form.get('status') ?? ''),
  };
  return activityToSave(entered as Activity, now);
}
