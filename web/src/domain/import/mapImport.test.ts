import { describe, expect, it } from 'vitest';
import { defaultAppState } from '../defaults';
import type { Activity, AppState, Exercise } from '../records';
import { ValidationError } from '../validation';
import { mapImport } from './mapImport';
import { exportMove, exportWorkspace, historyRow, slatebookFile, uuidOf } from './testing/exportFixture';

const W = '3f1e2d4c-5b6a-4978-8a9b-0c1d2e3f4a5b';
const X = '9a8b7c6d-5e4f-4a3b-9c2d-1e0f9a8b7c6d';
const R = '11111111-2222-4333-b444-555555555555';

function stateWith(exercises: Partial<Exercise>[] = [], activities: Partial<Activity>[] = []): AppState {
  return { ...defaultAppState(), exercises: exercises as Exercise[], activities: activities as Activity[] };
}

describe('record ids and source keys', () => {
  it('name the workspace and the item in the id, and the person too in the key', () => {
    const file = slatebookFile([exportWorkspace(W, [exportMove(X)], [historyRow(R, X)])], {
      person: { id: 'P-42', email: 'ana@example.com', name: 'Ana' },
    });
    const preview = mapImport(file, stateWith());
    expect(preview.exercises.map(({ id, sourceKey }) => ({ id, sourceKey }))).toEqual([
      { id: `slatebook-${W}-${X}`, sourceKey: `slatebook:P-42:${W}:exercise:${X}` },
    ]);
    expect(preview.activities.map(({ id, exerciseId, sourceKey }) => ({ id, exerciseId, sourceKey }))).toEqual([
      { id: `slatebook-${W}-${R}`, exerciseId: `slatebook-${W}-${X}`, sourceKey: `slatebook:P-42:${W}:movement:${R}` },
    ]);
  });

  it('keep upper-case UUIDs as the file writes them', () => {
    const upperW = W.toUpperCase();
    const upperX = X.toUpperCase();
    const preview = mapImport(slatebookFile([exportWorkspace(upperW, [exportMove(upperX)])]), stateWith());
    expect(preview.exercises[0].id).toBe(`slatebook-${upperW}-${upperX}`);
  });

  it('point a row at the imported move even when the move is not in the file', () => {
    const preview = mapImport(slatebookFile([exportWorkspace(W, [], [historyRow(R, uuidOf(77))])]), stateWith());
    expect(preview.activities[0].exerciseId).toBe(`slatebook-${W}-${uuidOf(77)}`);
  });
});

describe('mapped records', () => {
  it('keep the file’s values, trimmed, without the export’s own members', () => {
    const file = slatebookFile([
      exportWorkspace(
        W,
        [
          exportMove(uuidOf(1), { name: '  Goblet squats ', unit: ' reps', enabled: false, tip: 'Slow', weight: 3, category: 'Squat', colour: 'red' }),
          exportMove(uuidOf(2), { name: 'Walk', amount: 5, unit: 'minutes' }),
        ],
        [historyRow(uuidOf(3), uuidOf(1), { name: ' Goblet squats', unit: 'reps ', status: 'skipped', at: '2024-05-01T10:00:00.5+12:00' })],
      ),
    ]);
    const preview = mapImport(file, stateWith());
    expect(preview.exercises).toEqual([
      {
        id: `slatebook-${W}-${uuidOf(1)}`,
        name: 'Goblet squats',
        amount: 10,
        unit: 'reps',
        enabled: false,
        tip: 'Slow',
        weight: 3,
        category: 'Squat',
        sourceKey: `slatebook:person-1:${W}:exercise:${uuidOf(1)}`,
      },
      {
        id: `slatebook-${W}-${uuidOf(2)}`,
        name: 'Walk',
        amount: 5,
        unit: 'minutes',
        enabled: true,
        tip: '',
        sourceKey: `slatebook:person-1:${W}:exercise:${uuidOf(2)}`,
      },
    ]);
    expect(Object.keys(preview.exercises[1])).not.toContain('weight');
    expect(preview.activities).toEqual([
      {
        id: `slatebook-${W}-${uuidOf(3)}`,
        exerciseId: `slatebook-${W}-${uuidOf(1)}`,
        name: 'Goblet squats',
        amount: 10,
        unit: 'reps',
        at: '2024-05-01T10:00:00.5+12:00',
        status: 'skipped',
        note: '',
        sourceKey: `slatebook:person-1:${W}:movement:${uuidOf(3)}`,
      },
    ]);
    expect(preview.person).toEqual({ id: 'person-1', email: 'ana@example.com', name: 'Ana' });
  });

  it('come in file order, workspace by workspace, moves before rows', () => {
    const W2 = uuidOf(900);
    const file = slatebookFile([
      exportWorkspace(W, [exportMove(uuidOf(1))], [historyRow(uuidOf(2), uuidOf(1)), historyRow(uuidOf(3), uuidOf(1))]),
      exportWorkspace(W2, [exportMove(uuidOf(4))], [historyRow(uuidOf(5), uuidOf(4))]),
    ]);
    const preview = mapImport(file, stateWith());
    expect(preview.exercises.map((move) => move.id)).toEqual([`slatebook-${W}-${uuidOf(1)}`, `slatebook-${W2}-${uuidOf(4)}`]);
    expect(preview.activities.map((activity) => activity.id)).toEqual([
      `slatebook-${W}-${uuidOf(2)}`,
      `slatebook-${W}-${uuidOf(3)}`,
      `slatebook-${W2}-${uuidOf(5)}`,
    ]);
  });
});

describe('the duplicate guard', () => {
  const file = slatebookFile([exportWorkspace(W, [exportMove(X)], [historyRow(R, X), historyRow(uuidOf(9), X)])]);
  const key = (kind: string, id: string) => `slatebook:person-1:${W}:${kind}:${id}`;

  it.each([
    ['a fresh account', stateWith(), 1, 2, 0],
    ['a stored move with the key', stateWith([{ sourceKey: key('exercise', X) }]), 0, 2, 1],
    ['a stored activity with the key', stateWith([], [{ sourceKey: key('movement', R) }]), 1, 1, 1],
    ['everything stored', stateWith([{ sourceKey: key('exercise', X) }], [{ sourceKey: key('movement', R) }, { sourceKey: key('movement', uuidOf(9)) }]), 0, 0, 3],
    ['a stored move of another person', stateWith([{ sourceKey: `slatebook:someone:${W}:exercise:${X}` }]), 1, 2, 0],
    ['a move key held by an activity (kinds differ)', stateWith([], [{ sourceKey: key('exercise', R) }]), 1, 2, 0],
    ['records without keys', stateWith([{ id: 'a' }, { sourceKey: '' }], [{ id: 'b' }]), 1, 2, 0],
  ])('against %s', (_, state, moves, rows, duplicates) => {
    const preview = mapImport(file, state);
    expect([preview.exercises.length, preview.activities.length, preview.duplicates]).toEqual([moves, rows, duplicates]);
  });

  it('counts a repeat within the file like a stored record', () => {
    const repeated = slatebookFile([
      exportWorkspace(W, [exportMove(X), exportMove(X, { name: 'Other' })], [historyRow(R, X), historyRow(R, X, { amount: 3 })]),
    ]);
    const preview = mapImport(repeated, stateWith());
    expect(preview.exercises.map((move) => move.name)).toEqual(['Squats']);
    expect(preview.activities.map((activity) => activity.amount)).toEqual([10]);
    expect(preview.duplicates).toBe(2);
  });

  it('finds nothing new in a file once its preview is stored', () => {
    const first = mapImport(file, stateWith());
    const again = mapImport(file, stateWith(first.exercises, first.activities));
    expect(again).toMatchObject({ exercises: [], activities: [], duplicates: 3 });
  });

  it('keeps the same move id in two workspaces apart', () => {
    const preview = mapImport(slatebookFile([exportWorkspace(W, [exportMove(X)]), exportWorkspace(uuidOf(5), [exportMove(X)])]), stateWith());
    expect(preview.exercises.map((move) => move.id)).toEqual([`slatebook-${W}-${X}`, `slatebook-${uuidOf(5)}-${X}`]);
    expect(preview.duplicates).toBe(0);
  });

  it('gives two people’s copies of one workspace the same record ids but different keys', () => {
    const of = (personId: string) =>
      mapImport(slatebookFile([exportWorkspace(W, [exportMove(X)])], { person: { id: personId, email: 'a@b.io', name: '' } }), stateWith());
    const [a, b] = [of('one'), of('two')];
    expect(a.exercises[0].id).toBe(b.exercises[0].id);
    expect(a.exercises[0].sourceKey).not.toBe(b.exercises[0].sourceKey);
  });
});

describe('a refused import', () => {
  it.each([
    ['a row whose name is blank once trimmed', historyRow(R, X, { name: '   ' })],
    ['a row whose unit is blank once trimmed', historyRow(R, X, { unit: ' ' })],
    ['a row of more than 100,000', historyRow(R, X, { amount: 100_001 })],
  ])('throws a validation error for %s, mapping nothing', (_, row) => {
    const file = slatebookFile([exportWorkspace(W, [exportMove(X)], [historyRow(uuidOf(8), X), row])]);
    expect(() => mapImport(file, stateWith())).toThrow(ValidationError);
  });

  it('checks the whole file before mapping: a bad last workspace refuses the first', () => {
    const file = slatebookFile([exportWorkspace(W, [exportMove(X)]), exportWorkspace('not-a-uuid')]);
    expect(() => mapImport(file, stateWith())).toThrow(ValidationError);
  });

  it('leaves the state it was given alone', () => {
    const state = stateWith([{ sourceKey: 'slatebook:x' }]);
    const before = JSON.stringify(state);
    mapImport(slatebookFile([exportWorkspace(W, [exportMove(X)])]), state);
    expect(JSON.stringify(state)).toBe(before);
  });
});
