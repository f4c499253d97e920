import { changedFields, mergeEdits, sameValue } from '../domain/fieldEdits';

/** One field a save of this device handed over: the value its change was measured from, and the value sent. */
interface FieldWrite {
  key: string;
  from: unknown;
  to: unknown;
}

function fieldOf(record: object, key: string): unknown {
  return (record as Record<string, unknown>)[key];
}

/**
 * The field changes this device has handed over to the store, per document,
 * whether their commit was confirmed, given up on or its answer lost. A form
 * edited again while its last save was under way still measures its changes
 * from the record it was made from: a stored value that one of these writes
 * put there, from the same base value, is this device's own change, not
 * another device's.
 */
export class OwnWrites {
  private readonly byDocument = new Map<string, FieldWrite[]>();

  /** The base with each field that this device's own write moved to the stored value counted as stored already. */
  baseFor<R extends object>(path: string, base: R, stored: R): R {
    const own = this.byDocument.get(path) ?? [];
    const rebased = { ...base } as Record<string, unknown>;
    for (const key of changedFields(base, stored)) {
      const wroteIt = own.some(
        (write) => write.key === key && sameValue(write.from, fieldOf(base, key)) && sameValue(write.to, fieldOf(stored, key)),
      );
      if (wroteIt) rebased[key] = fieldOf(stored, key);
    }
    return rebased as R;
  }

  /** Notes the fields a save changed from its base, before the commit is handed over. */
  note<R extends object>(path: string, base: R, edited: R): void {
    const own = this.byDocument.get(path) ?? [];
    for (const key of changedFields(base, edited)) {
      const write = { key, from: fieldOf(base, key), to: fieldOf(edited, key) };
      if (!own.some((known) => known.key === key && sameValue(known.from, write.from) && sameValue(known.to, write.to))) own.push(write);
    }
    this.byDocument.set(path, own);
  }

  /**
   * mergeEdits for a save of the document at `path`, which this device then
   * hands over; `check` may still refuse the merged record, and a refused one
   * is not noted, since nothing of it is sent.
   */
  merge<R extends object>(path: string, base: R, edited: R, stored: R, sentence: string, check?: (merged: R) => void): R {
    const merged = mergeEdits(this.baseFor(path, base, stored), edited, stored, sentence);
    check?.(merged);
    this.note(path, base, edited);
    return merged;
  }
}
