// Small builders of work-timer exports for tests: every piece valid unless a
// test overrides a field.

type Fields = Record<string, unknown>;

/** A version-4 UUID made from a number, so tests can name ids by number. */
export function uuidOf(n: number): string {
  const hex = n.toString(16).padStart(12, '0');
  return `${hex.slice(0, 8)}-0000-4000-8000-${hex}`;
}

export function exportMove(id: string, fields: Fields = {}): Fields {
  return {
    id,
    updatedAt: '2024-05-01T10:00:00Z',
    name: 'Squats',
    amount: 10,
    unit: 'reps',
    enabled: true,
    tip: '',
    ...fields,
  };
}

export function historyRow(id: string, exerciseId: string, fields: Fields = {}): Fields {
  return {
    id,
    updatedAt: '2024-05-01T10:00:00Z',
    name: 'Squats',
    exerciseId,
    amount: 10,
    unit: 'reps',
    at: '2024-05-01T10:00:00+12:00',
    status: 'done',
    ...fields,
  };
}

export function exportWorkspace(id: string, exercises: Fields[] = [], history: Fields[] = [], fields: Fields = {}): Fields {
  return { id, timezone: 'Pacific/Auckland', exercises, history, preferences: { intervalMinutes: 45, sound: true }, ...fields };
}

export function slatebookFile(workspaces: Fields[], fields: Fields = {}): Fields {
  return {
    format: 'slatebook-movement-export',
    version: 1,
    exportedAt: '2024-05-02T08:00:00.000Z',
    person: { id: 'person-1', email: 'ana@example.com', name: 'Ana' },
    workspaces,
    ...fields,
  };
}

/**
 * One workspace with a few moves and `records - moves` history rows spread over
 * them, one a minute from a fixed moment: `records` items in all.
 */
export function generatedExport(records: number, moves = 5): Fields {
  const workspaceId = uuidOf(0xabc);
  const moveIds = Array.from({ length: moves }, (_, i) => uuidOf(1 + i));
  const start = Date.UTC(2024, 4, 1, 9, 0, 0);
  const history = Array.from({ length: records - moves }, (_, i) =>
    historyRow(uuidOf(1000 + i), moveIds[i % moves], {
      name: `Move ${(i % moves) + 1}`,
      at: new Date(start + i * 60_000).toISOString(),
      status: i % 7 === 0 ? 'skipped' : 'done',
    }),
  );
  const exercises = moveIds.map((id, i) => exportMove(id, { name: `Move ${i + 1}`, enabled: i !== 0 }));
  return slatebookFile([exportWorkspace(workspaceId, exercises, history)]);
}
