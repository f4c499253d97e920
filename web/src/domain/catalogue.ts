import type { Exercise, ExerciseCategory } from './records';

export const exerciseCategories: readonly ExerciseCategory[] = Object.freeze([
  'Push',
  'Pull',
  'Squat',
  'Hinge',
  'Lunge / single leg',
  'Core',
  'Full body / conditioning',
  'Mobility',
  'Other',
]);

type Entry = [category: ExerciseCategory, name: string, tip: string, amount?: number, unit?: string];

const starters: Entry[] = [
  ['Hinge', 'Kettlebell swings', 'Two-handed, or 5 per arm. Probably your best all-rounder.'],
  ['Squat', 'Goblet squats', 'Hold the kettlebell at your chest. A nice hip opener as well as a strength move.'],
  ['Full body / conditioning', 'EXO cycle', 'A short spin away from the desk.', 5, 'minutes'],
  [
    'Push',
    'Push-ups',
    'The standard. Scale with incline push-ups on your desk if you’re doing a lot of them in a day.',
  ],
  ['Full body / conditioning', 'A little walk', 'A change of scenery.', 5, 'minutes'],
];

const library: [slug: string, ...Entry][] = [
  ['ring-push-ups', 'Push', 'Ring push-ups', 'Harder because of the instability. Set the rings low and keep them close to your body.'],
  ['pike-push-ups', 'Push', 'Pike push-ups', 'Hips high, lowering your head toward the floor. Hits the shoulders more than regular push-ups.'],
  ['kettlebell-overhead-press', 'Push', 'Kettlebell overhead press', '5 per side to make 10. Use a lighter bell than your max since you’re going in cold.'],
  ['ring-or-bench-dips', 'Push', 'Ring dips or bench dips', 'Only if your shoulders are warm. Bench dips off a chair are the easier option.'],
  ['ring-rows', 'Pull', 'Ring rows', 'Your horizontal pull. Walk your feet forward to make it harder, back to make it easier.'],
  ['kettlebell-bent-over-rows', 'Pull', 'Kettlebell bent-over rows', '5 per side, or both hands on one bell.'],
  ['kettlebell-high-pulls', 'Pull', 'Kettlebell high pulls', 'An explosive pull from the hips to chest height.'],
  ['ring-face-pulls', 'Pull', 'Ring face pulls', 'Lean back and pull the rings toward your forehead with elbows high. Great for posture after sitting.'],
  ['ring-y-raises', 'Pull', 'Ring Y-raises', 'Lean back and raise your arms into a Y shape. Light, and good for upper back and shoulders.'],
  ['bodyweight-squats', 'Squat', 'Bodyweight squats', 'A full range, slow on the way down.'],
  ['jump-squats', 'Squat', 'Jump squats', 'Good for a quick energy boost. Swap these out if you’re in an apartment or on a hard floor.'],
  ['cossack-squats', 'Squat', 'Cossack squats', 'Alternating side-to-side deep lunges. Count 5 each side.'],
  ['ring-assisted-pistol-squats', 'Squat', 'Ring-assisted pistol squats', 'Hold the rings for balance and do 5 per leg.'],
  ['kettlebell-deadlifts', 'Hinge', 'Kettlebell deadlifts', 'Slower and gentler than swings. Good for later in the day.'],
  ['single-leg-romanian-deadlifts', 'Hinge', 'Single-leg Romanian deadlifts', 'Bodyweight or with a light bell, 5 per side. Adds a balance challenge.'],
  ['good-mornings', 'Hinge', 'Good mornings', 'Hands behind your head, hinge at the hips. Very low effort and good for tight hamstrings.'],
  ['glute-bridges', 'Hinge', 'Glute bridges', 'On the floor. Undoes some of the hip tightness from sitting.'],
  ['reverse-lunges', 'Lunge / single leg', 'Reverse lunges', '5 per leg, and easier on the knees than forward lunges.'],
  ['kettlebell-suitcase-lunges', 'Lunge / single leg', 'Kettlebell suitcase lunges', 'Hold the bell on one side, which adds core work.'],
  ['step-ups', 'Lunge / single leg', 'Step-ups', 'Onto a sturdy chair or step.'],
  ['lateral-lunges', 'Lunge / single leg', 'Lateral lunges', '5 per side, good for the inner thighs and hips.'],
  ['kettlebell-halos', 'Core', 'Kettlebell halos', 'Circle the bell around your head, 5 each direction. Doubles as shoulder mobility.'],
  ['dead-bugs', 'Core', 'Dead bugs', 'On your back, alternating opposite arm and leg.'],
  ['ring-body-saw-or-fallouts', 'Core', 'Ring body saw or ring fallouts', 'Harder anti-extension work, so use with caution if you’re new to rings.'],
  ['mountain-climbers', 'Core', 'Mountain climbers', 'Count 10 per leg.', 20],
  ['kettlebell-around-the-world', 'Core', 'Kettlebell around-the-world', 'Pass the bell around your waist, 5 each direction.'],
  ['burpees', 'Full body / conditioning', 'Burpees', 'The spicy option, for when you need waking up.'],
  ['kettlebell-clean-and-press', 'Full body / conditioning', 'Kettlebell clean and press', '5 per side.'],
  ['squat-thrusts', 'Full body / conditioning', 'Squat thrusts', 'Burpees without the push-up or jump.'],
  ['turkish-get-up', 'Full body / conditioning', 'Turkish get-up', '1 per side counts as a set. Slow and very effective.', 2],
  ['worlds-greatest-stretch', 'Mobility', 'World’s greatest stretch', 'Lunge, then rotate your arm to the ceiling, 5 per side.'],
  ['cat-cow', 'Mobility', 'Cat-cow', '10 slow reps on hands and knees.'],
  ['deep-squat-hold-with-arm-reaches', 'Mobility', 'Deep squat hold with arm reaches', 'Sit in a deep squat and reach one arm overhead at a time.', 10, 'reaches'],
  [
    'ring-shoulder-stretch',
    'Mobility',
    'Ring-assisted shoulder dislocates or a hanging stretch',
    'If your rings are high enough. For a hanging stretch, change the amount and unit to your preferred hold time.',
  ],
  ['hip-circles-or-leg-swings', 'Mobility', 'Hip circles or leg swings', '10 per side.', 20],
];

function entry(id: string, enabled: boolean, [category, name, tip, amount = 10, unit = 'reps']: Entry): Exercise {
  return Object.freeze({ id, name, amount, unit, enabled, tip, category });
}

// Frozen so that nothing can change the built-in moves; the page works on copies.
export const exerciseCatalogue: readonly Exercise[] = Object.freeze([
  ...starters.map((e, i) => entry(`starter-${i}`, true, e)),
  ...library.map(([slug, ...e]) => entry(`library-${slug}`, false, e)),
]);

export function catalogueCopy(): Exercise[] {
  return exerciseCatalogue.map((move) => ({ ...move }));
}

/** The catalogue with the stored changes laid over it, then the moves that exist only in the store. */
export function mergeWithCatalogue(stored: readonly Exercise[]): Exercise[] {
  const merged = new Map<string, Exercise>();
  for (const move of catalogueCopy()) merged.set(move.id, move);
  for (const move of stored) {
    const earlier = merged.get(move.id);
    merged.set(move.id, earlier ? { ...earlier, ...move } : { ...move });
  }
  return [...merged.values()];
}
