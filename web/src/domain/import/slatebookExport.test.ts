import { describe, expect, it } from 'vitest';
import { ValidationError } from '../validation';
import { slatebookExportSchema } from './slatebookExport';
import { exportMove, exportWorkspace, historyRow, slatebookFile, uuidOf } from './testing/exportFixture';

const W = uuidOf(1);
const M = uuidOf(2);
const R = uuidOf(3);

const withMove = (fields: Record<string, unknown>) => slatebookFile([exportWorkspace(W, [exportMove(M, fields)])]);
const withRow = (fields: Record<string, unknown>) => slatebookFile([exportWorkspace(W, [], [historyRow(R, M, fields)])]);
const withPerson = (fields: Record<string, unknown>) =>
  slatebookFile([], { person: { id: 'p', email: 'ana@example.com', name: 'Ana', ...fields } });
const withWorkspace = (fields: Record<string, unknown>) => slatebookFile([exportWorkspace(W, [], [], fields)]);
const withoutKey = (value: Record<string, unknown>, key: string) =>
  Object.fromEntries(Object.entries(value).filter(([k]) => k !== key));

function problemPaths(file: unknown): string[] {
  try {
    slatebookExportSchema.parse(file);
  } catch (error) {
    expect(error).toBeInstanceOf(ValidationError);
    return (error as ValidationError).problems.map((problem) => problem.path);
  }
  return [];
}

describe('an export file that is refused', () => {
  it.each([
    ['not an object', [], ''],
    ['null', null, ''],
    ['another format', slatebookFile([], { format: 'slatebook-export' }), 'format'],
    ['version 2', slatebookFile([], { version: 2 }), 'version'],
    ['version as text', slatebookFile([], { version: '1' }), 'version'],
    ['no exportedAt', withoutKey(slatebookFile([]), 'exportedAt'), 'exportedAt'],
    ['101 workspaces', slatebookFile(Array.from({ length: 101 }, (_, i) => exportWorkspace(uuidOf(i)))), 'workspaces'],
    ['a person id of 201 characters', withPerson({ id: 'x'.repeat(201) }), 'person.id'],
    ['a person name of 201 characters', withPerson({ name: 'é'.repeat(201) }), 'person.name'],
    ['a name of 100 emoji (200 units) plus one', withPerson({ name: '😀'.repeat(100) + 'a' }), 'person.name'],
    ['an e-mail without a dot in the domain', withPerson({ email: 'ana@example' }), 'person.email'],
    ['an e-mail ending its local part in an apostrophe', withPerson({ email: "ana'@example.com" }), 'person.email'],
    ['an e-mail with two dots in a row', withPerson({ email: 'ana..b@example.com' }), 'person.email'],
    ['an e-mail whose last label has a digit', withPerson({ email: 'ana@example.c0m' }), 'person.email'],
    ['a workspace id that is no UUID', slatebookFile([exportWorkspace('workspace-1')]), 'workspaces.0.id'],
    ['a UUID of version 9', slatebookFile([exportWorkspace('12345678-1234-9234-8234-123456789abc')]), 'workspaces.0.id'],
    ['a UUID of variant c', slatebookFile([exportWorkspace('12345678-1234-4234-c234-123456789abc')]), 'workspaces.0.id'],
    ['a workspace without timezone', slatebookFile([withoutKey(exportWorkspace(W), 'timezone')]), 'workspaces.0.timezone'],
    ['a workspace without preferences', slatebookFile([withoutKey(exportWorkspace(W), 'preferences')]), 'workspaces.0.preferences'],
    ['an interval of 4 minutes', withWorkspace({ preferences: { intervalMinutes: 4 } }), 'workspaces.0.preferences.intervalMinutes'],
    ['an interval of 241 minutes', withWorkspace({ preferences: { intervalMinutes: 241 } }), 'workspaces.0.preferences.intervalMinutes'],
    ['a sound that is text', withWorkspace({ preferences: { intervalMinutes: 60, sound: 'yes' } }), 'workspaces.0.preferences.sound'],
    ['a move without tip', slatebookFile([exportWorkspace(W, [withoutKey(exportMove(M), 'tip')])]), 'workspaces.0.exercises.0.tip'],
    ['a move without updatedAt', slatebookFile([exportWorkspace(W, [withoutKey(exportMove(M), 'updatedAt')])]), 'workspaces.0.exercises.0.updatedAt'],
    ['a move name of blanks', withMove({ name: '   ' }), 'workspaces.0.exercises.0.name'],
    ['a move name of 161 characters', withMove({ name: 'a'.repeat(161) }), 'workspaces.0.exercises.0.name'],
    ['a move name of 81 emoji (162 units)', withMove({ name: '💪'.repeat(81) }), 'workspaces.0.exercises.0.name'],
    ['a move amount of 0', withMove({ amount: 0 }), 'workspaces.0.exercises.0.amount'],
    ['a move amount over 100,000', withMove({ amount: 100_000.5 }), 'workspaces.0.exercises.0.amount'],
    ['a move unit of blanks', withMove({ unit: ' ' }), 'workspaces.0.exercises.0.unit'],
    ['a tip of 301 characters', withMove({ tip: 't'.repeat(301) }), 'workspaces.0.exercises.0.tip'],
    ['a weight of 1.5', withMove({ weight: 1.5 }), 'workspaces.0.exercises.0.weight'],
    ['a weight of 11', withMove({ weight: 11 }), 'workspaces.0.exercises.0.weight'],
    ['an unknown category', withMove({ category: 'Cardio' }), 'workspaces.0.exercises.0.category'],
    ['a row whose at lacks seconds', withRow({ at: '2024-05-01T10:00Z' }), 'workspaces.0.history.0.at'],
    ['a row whose at lacks an offset', withRow({ at: '2024-05-01T10:00:00' }), 'workspaces.0.history.0.at'],
    ['a row on 29 February of a common year', withRow({ at: '2023-02-29T10:00:00Z' }), 'workspaces.0.history.0.at'],
    ['a row with the offset +24:00', withRow({ at: '2024-05-01T10:00:00+24:00' }), 'workspaces.0.history.0.at'],
    ['a row with the offset +12:60', withRow({ at: '2024-05-01T10:00:00+12:60' }), 'workspaces.0.history.0.at'],
    ['a row at hour 24', withRow({ at: '2024-05-01T24:00:00Z' }), 'workspaces.0.history.0.at'],
    ['a row of another status', withRow({ status: 'missed' }), 'workspaces.0.history.0.status'],
    ['a row amount of -1', withRow({ amount: -1 }), 'workspaces.0.history.0.amount'],
    ['a row name of 161 characters', withRow({ name: 'a'.repeat(161) }), 'workspaces.0.history.0.name'],
    ['a row unit of 31 characters', withRow({ unit: 'u'.repeat(31) }), 'workspaces.0.history.0.unit'],
    ['a row whose exerciseId is no UUID', withRow({ exerciseId: 'squats' }), 'workspaces.0.history.0.exerciseId'],
  ])('%s', (_, file, path) => {
    expect(problemPaths(file)).toContain(path);
  });

  it('lists every problem of the file, not only the first', () => {
    const file = slatebookFile([exportWorkspace(W, [exportMove(M, { amount: 0 })], [historyRow(R, M, { at: 'soon' })])], {
      version: 2,
    });
    expect(problemPaths(file)).toEqual(['version', 'workspaces.0.exercises.0.amount', 'workspaces.0.history.0.at']);
  });
});

describe('an export file that passes', () => {
  it.each([
    ['no workspaces', slatebookFile([])],
    ['100 workspaces', slatebookFile(Array.from({ length: 100 }, (_, i) => exportWorkspace(uuidOf(i))))],
    ['an empty person id and name', withPerson({ id: '', name: '' })],
    ['a person name of 200 characters', withPerson({ name: 'n'.repeat(200) })],
    ['an e-mail with plus, apostrophe and dots', withPerson({ email: "o'neil.ana+moves@mail.example.co.nz" })],
    ['null timezone and preferences', withWorkspace({ timezone: null, preferences: null })],
    ['an interval of 5 without sound', withWorkspace({ preferences: { intervalMinutes: 5 } })],
    ['upper-case UUIDs', slatebookFile([exportWorkspace('ABCDEF12-3456-4789-A123-456789ABCDEF')])],
    ['the all-zero UUID', slatebookFile([exportWorkspace('00000000-0000-0000-0000-000000000000')])],
    ['the all-f UUID', slatebookFile([exportWorkspace('FFFFFFFF-ffff-ffff-ffff-ffffffffffff')])],
    ['a move with padded name and unit', withMove({ name: '  Squats  ', unit: ' reps ' })],
    ['a move of 100,000 with weight and category', withMove({ amount: 100_000, weight: 10, category: 'Lunge / single leg' })],
    ['a row at 29 February of a leap year with fraction digits', withRow({ at: '2024-02-29T23:59:59.123456-11:30' })],
    ['a row with a blank name (refused later, when mapped)', withRow({ name: '  ' })],
    ['a row amount over 100,000 (refused later, when mapped)', withRow({ amount: 250_000 })],
    ['members the format does not list', slatebookFile([], { app: 'Slatebook 4.2', person: { id: 'p', email: 'a@b.io', name: '', plan: 'pro' } })],
  ])('%s', (_, file) => {
    expect(problemPaths(file)).toEqual([]);
  });
});
