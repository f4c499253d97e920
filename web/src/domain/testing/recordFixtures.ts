import type { Activity, Exercise } from '../records';

/** A move of the user's own, as a form edits it. */
export const ownMove: Exercise = { id: 'own-move', name: 'Wall sit', amount: 30, unit: 'seconds', enabled: true, tip: '', category: 'Squat' };

/** A logged activity, as a form edits it. */
export const ownActivity: Activity = {
  id: 'own-activity',
  exerciseId: null,
  name: 'A little walk',
  amount: 5,
  unit: 'minutes',
  at: '2026-03-02T09:00:00.000Z',
  status: 'done',
  note: '',
};
