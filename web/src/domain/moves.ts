import { exerciseCatalogue } from './catalogue';
import { defaultSelection } from './defaults';
import type { Activity, AppState, Exercise, ExerciseSelection } from './records';
import { compareText } from './textOrder';

const cataloguePositions = new Map(exerciseCatalogue.map((move, index) => [move.id, index]));

function byPosition(a: number | undefined, b: number | undefined): number {
  if (a === undefined) return b === undefined ? 0 : 1;
  if (b === undefined) return -1;
  return a - b;
}

/** Listed moves in the selection's order, then unlisted catalogue moves, then the rest by id. */
export function orderExercises(moves: readonly Exercise[], selection: ExerciseSelection = defaultSelection()): Exercise[] {
  const orderPositions = new Map<string, number>();
  selection.order.forEach((id, index) => orderPositions.set(id, index));
  return [...moves].sort(
    (a, b) =>
      byPosition(orderPositions.get(a.id), orderPositions.get(b.id)) ||
      byPosition(cataloguePositions.get(a.id), cataloguePositions.get(b.id)) ||
      compareText(a.id, b.id),
  );
}

export function exerciseWeight(move: Exercise): number {
  const weight = move.weight;
  return typeof weight === 'number' && Number.isInteger(weight) && weight >= 1 && weight <= 10 ? weight : 1;
}

function newestAnchor(activities: readonly Activity[], all: readonly Exercise[]): string | undefined {
  const ids = new Set(all.map((move) => move.id));
  const newestFirst = [...activities].sort((a, b) => compareText(b.at, a.at) || compareText(b.id, a.id));
  return newestFirst.find((a) => typeof a.exerciseId === 'string' && a.exerciseId !== '' && ids.has(a.exerciseId))
    ?.exerciseId as string | undefined;
}

export function pickNextExercise(
  moves: readonly Exercise[],
  activities: readonly Activity[],
  currentId?: string | null,
  random: () => number = Math.random,
  selection: ExerciseSelection = defaultSelection(),
): Exercise | null {
  const all = orderExercises(moves, selection);
  const enabled = all.filter((move) => move.enabled === true);
  if (enabled.length < 2) return enabled[0] ?? null;

  if (selection.mode === 'ordered') {
    const anchor = currentId ?? newestAnchor(activities, all);
    const start = anchor === undefined ? -1 : all.findIndex((move) => move.id === anchor);
    for (let k = 1; k <= all.length; k++) {
      const candidate = all[(start + k) % all.length];
      if (candidate.enabled === true) return candidate;
    }
    return null;
  }

  const pool = currentId == null ? enabled : enabled.filter((move) => move.id !== currentId);
  if (pool.length === 0) return null;
  const total = pool.reduce((sum, move) => sum + exerciseWeight(move), 0);
  let r = random();
  if (!Number.isFinite(r)) r = 0;
  let w = Math.min(1, Math.max(0, r)) * total;
  for (const move of pool) {
    w -= exerciseWeight(move);
    if (w < 0) return move;
  }
  return pool[pool.length - 1];
}

/** Names the day's current reminder round: the day's id and the active time it falls due at; empty without a day. */
export function roundKey(state: Pick<AppState, 'day'>): string {
  const { day } = state;
  return day ? `${day.id}:${String(day.nextDueActiveMs)}` : '';
}

/** 32-bit FNV-1a over UTF-16 code units (first unit only for a character outside the BMP). */
export function fnv1a(key: string): number {
  let h = 2166136261;
  for (const character of key) {
    h = Math.imul(h ^ character.charCodeAt(0), 16777619) >>> 0;
  }
  return h >>> 0;
}

/** The round's random number in [0, 1), the same on every device. */
export function roundRandom(key: string): number {
  return fnv1a(key) / 4294967296;
}

export function roundExercise(state: AppState): Exercise | null {
  const r = roundRandom(roundKey(state));
  return pickNextExercise(state.exercises, state.activities, null, () => r, state.selection);
}
