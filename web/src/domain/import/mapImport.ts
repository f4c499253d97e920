import type { Activity, AppState, Exercise } from '../records';
import { activitySchema, exerciseSchema } from '../validation';
import { slatebookExportSchema, type SlatebookPerson } from './slatebookExport';

/** What an import would add to the account. */
export interface ImportPreview {
  person: SlatebookPerson;
  exercises: Exercise[];
  activities: Activity[];
  /** Moves and history rows left out because they are already present. */
  duplicates: number;
}

const product = 'slatebook';

/** The record id: the person stays out, so one account never gets the same record twice. */
function recordId(workspaceId: string, itemId: string): string {
  return `${product}-${workspaceId}-${itemId}`;
}

function sourceKey(personId: string, workspaceId: string, kind: 'exercise' | 'movement', itemId: string): string {
  return `${product}:${personId}:${workspaceId}:${kind}:${itemId}`;
}

/**
 * Checks a parsed export and maps it to new moves and activities, leaving out
 * every item whose source key is stored already or came earlier in the file.
 * Throws a `ValidationError` when the file or any mapped record fails its check.
 */
export function mapImport(file: unknown, state: AppState): ImportPreview {
  const checked = slatebookExportSchema.parse(file);
  const personId = checked.person.id;
  const seen = new Set<string>();
  for (const record of [...state.exercises, ...state.activities]) {
    if (record.sourceKey) seen.add(record.sourceKey);
  }
  const isNew = (key: string) => {
    if (seen.has(key)) return false;
    seen.add(key);
    return true;
  };

  const exercises: Exercise[] = [];
  const activities: Activity[] = [];
  let duplicates = 0;
  for (const workspace of checked.workspaces) {
    const workspaceId = workspace.id;
    for (const move of workspace.exercises) {
      const key = sourceKey(personId, workspaceId, 'exercise', move.id);
      if (!isNew(key)) {
        duplicates += 1;
        continue;
      }
      exercises.push({ ...exerciseSchema.parse(move), id: recordId(workspaceId, move.id), sourceKey: key });
    }
    for (const row of workspace.history) {
      const key = sourceKey(personId, workspaceId, 'movement', row.id);
      if (!isNew(key)) {
        duplicates += 1;
        continue;
      }
      const activity = activitySchema.parse({ ...row, exerciseId: recordId(workspaceId, row.exerciseId), note: '' });
      activities.push({ ...activity, id: recordId(workspaceId, row.id), sourceKey: key });
    }
  }
  return { person: { ...checked.person }, exercises, activities, duplicates };
}
