import { DomainRefusal } from './failure';

// A form saves only the fields its user changed, measured against the record
// the form was made from; every other field keeps what the store holds.

type Plain = object;

/** The same plain value: key order and absent-versus-undefined do not count. */
export function sameValue(a: unknown, b: unknown): boolean {
  return stableText(a) === stableText(b);
}

function stableText(value: unknown): string {
  return JSON.stringify(value, (_, inner: unknown) =>
    inner !== null && typeof inner === 'object' && !Array.isArray(inner)
      ? Object.fromEntries(Object.entries(inner).sort(([x], [y]) => (x < y ? -1 : x > y ? 1 : 0)))
      : inner,
  ) ?? 'undefined';
}

function fieldOf(record: Plain, key: string): unknown {
  return (record as Record<string, unknown>)[key];
}

/** The fields whose value the edit changed from the base. */
export function changedFields<R extends Plain>(base: R, edited: R): (keyof R & string)[] {
  const keys = new Set([...Object.keys(base), ...Object.keys(edited)]);
  return [...keys].filter((key) => !sameValue(fieldOf(base, key), fieldOf(edited, key))) as (keyof R & string)[];
}

/** A save refused because another device changed a field that this one changed too. */
export class EditConflict extends DomainRefusal {
  constructor(
    sentence: string,
    /** The fields both changed, to different values. */
    readonly fields: readonly string[],
    /** The record as stored when the save was refused. */
    readonly stored: object,
  ) {
    super(sentence);
    this.name = 'EditConflict';
  }
}

/**
 * The stored record with the fields the user changed (edited against base)
 * laid over it. A field that the store changed since the base as well is
 * refused with `sentence`, unless the store already holds the user's value:
 * that is the same change (a second device, or this save's own commit whose
 * answer was lost), not a conflict.
 */
export function mergeEdits<R extends Plain>(base: R, edited: R, stored: R, sentence: string): R {
  const changed = changedFields(base, edited);
  const conflicts = changed.filter(
    (key) => !sameValue(fieldOf(stored, key), fieldOf(base, key)) && !sameValue(fieldOf(stored, key), fieldOf(edited, key)),
  );
  if (conflicts.length > 0) throw new EditConflict(sentence, conflicts, structuredClone(stored));
  const merged = { ...stored } as Record<string, unknown>;
  for (const key of changed) {
    const value = fieldOf(edited, key);
    if (value === undefined) delete merged[key];
    else merged[key] = value;
  }
  return merged as R;
}

/** One field the user changed: its new value, and the record as it stood when the user began changing it. */
export interface FieldEdit<R extends Plain> {
  key: keyof R & string;
  value: unknown;
  from: R;
}

/**
 * What a save sends: the edited record and the base it was edited from. Both
 * carry the stored record's other fields, so that only the edited ones differ.
 */
export function editedRecord<R extends Plain>(stored: R, edits: readonly FieldEdit<R>[]): { base: R; value: R } {
  const base = { ...stored } as Record<string, unknown>;
  const value = { ...stored } as Record<string, unknown>;
  for (const { key, value: edit, from } of edits) {
    base[key] = fieldOf(from, key);
    value[key] = edit;
  }
  return { base: base as R, value: value as R };
}

/** The record with the named fields taken from `source`; names it does not have are left alone. */
export function withFields<R extends Plain>(record: R, source: Plain, names: readonly string[]): R {
  const result = { ...record } as Record<string, unknown>;
  for (const name of names) if (name in source) result[name] = fieldOf(source, name);
  return result as R;
}
