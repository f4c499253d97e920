import { roundExercise, exerciseWeight, roundKey } from '../domain/moves';
import type { AppState, Exercise } from '../domain/records';
import { compareText } from '../domain/textOrder';

/** This device's record of the round it scheduled, so that a round is reminded once. */
export interface PlannedReminder {
  round: string;
  due: number;
  exercise: Exercise;
  selectionKey: string;
  native: boolean;
  delivered: boolean;
}

export const plannedReminderStorageKey = 'knt-planned-reminder-v1';

export function readPlannedReminder(): PlannedReminder | null {
  try {
    const text = globalThis.localStorage?.getItem(plannedReminderStorageKey);
    if (text === null || text === undefined) return null;
    const record: unknown = JSON.parse(text);
    return record !== null && typeof record === 'object' && !Array.isArray(record) ? (record as PlannedReminder) : null;
  } catch {
    return null;
  }
}

export function writePlannedReminder(record: PlannedReminder): void {
  const { round, due, exercise, selectionKey, native, delivered } = record;
  globalThis.localStorage?.setItem(
    plannedReminderStorageKey,
    JSON.stringify({ round, due, exercise, selectionKey, native, delivered }),
  );
}

export function removePlannedReminder(): void {
  globalThis.localStorage?.removeItem(plannedReminderStorageKey);
}

export function isPlannedDelivered(record: PlannedReminder | null | undefined, now: number = Date.now()): boolean {
  if (!record) return false;
  return record.delivered === true || (record.native === true && record.due <= now);
}

/** Changes whenever something that decides the round's move changes. */
export function selectionKeyOf(state: AppState): string {
  const orderedMove = state.selection.mode === 'ordered' ? (roundExercise(state)?.id ?? null) : null;
  const moves = state.exercises
    .map((move) => [move.id, move.enabled, exerciseWeight(move)] as const)
    .sort((a, b) => compareText(a[0], b[0]));
  return JSON.stringify([state.selection, orderedMove, moves]);
}

/** The move of this round: the one a delivered reminder named, else the one still planned, else the round's. */
export function plannedExercise(state: AppState): Exercise | null {
  const record = readPlannedReminder();
  if (record && record.round === roundKey(state) && record.exercise) {
    if (isPlannedDelivered(record)) return record.exercise;
    const current = state.exercises.find((move) => move.id === record.exercise.id && move.enabled === true);
    if (current && record.selectionKey === selectionKeyOf(state)) return current;
  }
  return roundExercise(state);
}
