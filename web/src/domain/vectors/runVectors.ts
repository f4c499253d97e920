// Evaluates the domain's test vectors and reports each outcome instead of
// asserting, so the same data can be checked under Node and inside the
// program's own web view, whose locale and Intl data differ.
import { exerciseCatalogue } from '../catalogue';
import { defaultAppState } from '../defaults';
import {
  activeMs,
  applyDayAction,
  applyPreferences,
  checkDayUnchanged,
  dayKey,
  remainingActiveMs,
  reminderDueAt,
  type DayAction,
} from '../day';
import { exerciseWeight, orderExercises, pickNextExercise, fnv1a, roundExercise, roundRandom } from '../moves';
import type { Activity, Day, Exercise, ExerciseSelection, Preferences } from '../records';
import { reminderMessage } from '../reminderText';
import { readStoredSelection } from '../storedSelection';
import { activitySchema, checkSelectionUnchanged, exerciseSchema, selectionSchema, ValidationError } from '../validation';
import dayVectors from './day.json';
import moveVectors from './moves.json';
import textVectors from './texts.json';
import validatorVectors from './validators.json';

export type VectorSuite = 'day' | 'moves' | 'texts' | 'validators';

export interface VectorResult {
  suite: VectorSuite;
  name: string;
  pass: boolean;
  expected: unknown;
  actual: unknown;
}

type Json = null | boolean | number | string | Json[] | { [key: string]: Json };

const uuidPattern = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

/** JSON cannot spell long texts or non-finite numbers; the vectors use small markers for them. */
function expand(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(expand);
  if (value !== null && typeof value === 'object') {
    const record = value as Record<string, unknown>;
    if (typeof record.$repeat === 'string') return record.$repeat.repeat(Number(record.count));
    if (typeof record.$number === 'string') return Number(record.$number);
    const list = record.$list;
    if (Array.isArray(list)) return Array.from({ length: Number(record.count) }, (_, i) => `${String(list[0])}${i}`);
    return Object.fromEntries(Object.entries(record).map(([k, v]) => [k, expand(v)]));
  }
  return value;
}

/** Replaces values of `actual` that the expectation only constrains by a marker. */
function matchMarkers(expected: unknown, actual: unknown): unknown {
  if (expected === '$uuid') return typeof actual === 'string' && uuidPattern.test(actual) ? '$uuid' : actual;
  if (Array.isArray(expected) && Array.isArray(actual)) return actual.map((a, i) => matchMarkers(expected[i], a));
  if (expected && actual && typeof expected === 'object' && typeof actual === 'object' && !Array.isArray(actual)) {
    return Object.fromEntries(
      Object.entries(actual as Record<string, unknown>).map(([k, v]) => [k, matchMarkers((expected as Record<string, unknown>)[k], v)]),
    );
  }
  return actual;
}

function result(suite: VectorSuite, name: string, expected: unknown, rawActual: unknown): VectorResult {
  const actual = matchMarkers(expected, rawActual);
  return { suite, name, pass: JSON.stringify(actual) === JSON.stringify(expected), expected, actual };
}

/** Runs `fn`; a thrown error becomes {error: message} so refusals can be compared as data. */
function outcome(fn: () => unknown): unknown {
  try {
    return fn();
  } catch (error) {
    return { error: error instanceof Error ? error.message : String(error) };
  }
}

const at = (iso: string | null): number => Date.parse(iso ?? '');
const isoOrNull = (ms: number | null): string | null => (ms === null ? null : new Date(ms).toISOString());

type MoveSpec = [id: string, enabled: boolean, weight?: number | null];

function move([id, enabled, weight]: MoveSpec): Exercise {
  const base: Exercise = { id, name: id, amount: 10, unit: 'reps', enabled, tip: '' };
  return weight === undefined || weight === null ? base : { ...base, weight };
}

function activity(a: { id: string; exerciseId: string | null; at: string }): Activity {
  return { id: a.id, exerciseId: a.exerciseId, name: 'x', amount: 1, unit: 'reps', at: a.at, status: 'done', note: '' };
}

function runMoves(): VectorResult[] {
  const out: VectorResult[] = [];
  for (const c of moveVectors.fnv) {
    out.push(result('moves', `fnv1a of ${JSON.stringify(c.key)}`, { h: c.h, r: c.r }, { h: fnv1a(c.key), r: roundRandom(c.key) }));
  }
  for (const c of moveVectors.roundExercise) {
    const state = { ...defaultAppState(), day: { ...(c.day as Day) } };
    out.push(result('moves', c.name, c.expect, roundExercise(state)?.name ?? null));
  }
  for (const c of moveVectors.pick) {
    const selection: ExerciseSelection = { mode: c.mode as ExerciseSelection['mode'], order: c.order ?? [] };
    const r = expand(c.r) as number;
    const picked = pickNextExercise(
      (c.moves as MoveSpec[]).map(move),
      (c.activities ?? []).map(activity),
      c.currentId ?? null,
      () => r,
      selection,
    );
    out.push(result('moves', c.name, c.expect, picked?.id ?? null));
  }
  for (const c of moveVectors.order) {
    const moves = c.ids.map((id) => move([id, true]));
    out.push(result('moves', c.name, c.expect, orderExercises(moves, { mode: 'random', order: c.order }).map((m) => m.id)));
  }
  for (const c of moveVectors.weight) {
    const m = move(['w', true, expand(c.weight) as number | null]);
    out.push(result('moves', `weight ${JSON.stringify(c.weight)}`, c.expect, exerciseWeight(m)));
  }
  return out;
}

function runDay(): VectorResult[] {
  const out: VectorResult[] = [];
  for (const c of dayVectors.timeline) {
    const day = c.day as Day;
    const now = at(c.now);
    out.push(
      result('day', c.name, c.expect, {
        activeMs: activeMs(day, now),
        remainingActiveMs: remainingActiveMs(day, now),
        reminderDueAt: isoOrNull(reminderDueAt(day, c.deviceId, now)),
      }),
    );
  }
  for (const c of dayVectors.actions) {
    const interval = expand(c.interval) as number;
    const actual = outcome(() =>
      applyDayAction(c.day as Day | null, c.action as DayAction, interval, c.deviceId, c.at, at(c.now)),
    );
    out.push(result('day', c.name, c.expect, actual));
  }
  for (const c of dayVectors.preferences) {
    const state = { day: c.day as Day | null, preferences: { ...defaultAppState().preferences, intervalMinutes: c.from } };
    const next: Preferences = { ...state.preferences, intervalMinutes: c.to };
    const actual = outcome(() => {
      const changed = applyPreferences(state, next, c.deviceId, at(c.now));
      return {
        sameDay: changed.day === state.day,
        nextDueActiveMs: changed.day?.nextDueActiveMs ?? null,
        reminderDevice: changed.day?.reminderDevice ?? null,
      };
    });
    out.push(result('day', c.name, c.expect, actual));
  }
  for (const c of dayVectors.dayKey) {
    out.push(result('day', `dayKey ${JSON.stringify(c.time)} in ${String(c.zone)}`, c.expect, dayKey(c.time, c.zone)));
  }
  for (const c of dayVectors.unchanged) {
    const actual = outcome(() => {
      checkDayUnchanged(c.expected as Day | null, c.stored as Day | null, c.storedId);
      return 'unchanged';
    });
    out.push(result('day', c.name, c.expect, actual));
  }
  return out;
}

function runTexts(): VectorResult[] {
  return textVectors.cases.map((c) => {
    const preferences = { ...defaultAppState().preferences, ...(c.preferences as Partial<Preferences>) };
    const m: Exercise | null =
      typeof c.move === 'number' ? exerciseCatalogue[c.move] : c.move === null ? null : (c.move as Exercise);
    return result('texts', c.name, c.expect, reminderMessage(preferences, m));
  });
}

const validators = { exercise: exerciseSchema, activity: activitySchema, selection: selectionSchema };

function runValidators(): VectorResult[] {
  const out: VectorResult[] = [];
  for (const c of validatorVectors.cases) {
    const expected = c.expect as { ok: boolean; output?: Json; message?: string };
    let actual: Record<string, unknown>;
    try {
      const output = validators[c.schema as keyof typeof validators].parse(expand(c.input));
      actual = { ok: true, ...('output' in expected ? { output } : {}) };
    } catch (error) {
      if (!(error instanceof ValidationError)) throw error;
      actual = { ok: false };
      if (expected.message !== undefined) {
        actual.message = error.problems.some((p) => p.message === expected.message) ? expected.message : error.problems;
      }
    }
    out.push(result('validators', c.name, expected, actual));
  }
  for (const c of validatorVectors.selectionUnchanged) {
    // As the selection write does it: the stored document is read first.
    let actual: unknown = 'unchanged';
    try {
      checkSelectionUnchanged(c.expected, readStoredSelection(c.stored));
    } catch (error) {
      actual = { error: error instanceof ValidationError ? '$validation' : (error as Error).message };
    }
    out.push(result('validators', c.name, c.expect, actual));
  }
  return out;
}

const suites: Record<VectorSuite, () => VectorResult[]> = {
  day: runDay,
  moves: runMoves,
  texts: runTexts,
  validators: runValidators,
};

export function runVectors(only?: readonly VectorSuite[]): VectorResult[] {
  return (only ?? (Object.keys(suites) as VectorSuite[])).flatMap((suite) => suites[suite]());
}
