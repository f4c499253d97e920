import { useEffect, useState } from 'react';
import { sameValue, type FieldEdit } from '../domain/fieldEdits';

interface HeldEdit<R> {
  value: unknown;
  /** The stored record when the user began changing this field: what a save measures the change against. */
  from: R;
  /** An action began while it was held: once it has ended, a stored value changed from `from` replaces it. */
  tried: boolean;
}

type HeldEdits<R, F> = Partial<Record<keyof F & keyof R & string, HeldEdit<R>>>;

/**
 * A form's fields, each following the store until the user changes it. A read
 * of the account changes what the untouched fields show and leaves the
 * changed ones as typed. A changed field that an action has tried to save
 * follows the store again once that action has ended and the store holds
 * something else than it was changed from (the save landed, or another device
 * changed it too and the save was refused); a change made since stays.
 * `notSaved` tells that the form holds changes a save ended without storing,
 * until they are saved or set back (changed again, they are still not saved).
 * `formOf` gives the fields as the form shows them; they share their names
 * with the record's fields they stand for.
 */
export function useFieldEdits<R extends object, F extends object>(stored: R, formOf: (record: R) => F, busy: boolean) {
  type Key = keyof F & keyof R & string;
  const [edits, setEdits] = useState<HeldEdits<R, F>>({});
  const [notSaved, setNotSaved] = useState(false);
  const held = Object.entries(edits) as [Key, HeldEdit<R>][];

  useEffect(() => {
    if (busy) setEdits((current) => mapEdits<R, F>(current, (edit) => ({ ...edit, tried: true })));
  }, [busy]);

  useEffect(() => {
    if (busy) return;
    const storedNow = (key: Key, edit: HeldEdit<R>) => sameValue(stored[key], edit.from[key]);
    if (held.some(([key, edit]) => edit.tried && !storedNow(key, edit))) {
      setEdits((current) => mapEdits<R, F>(current, (edit, key) => (edit.tried && !storedNow(key, edit) ? null : edit)));
    }
    // A tried field the store does not follow was not stored; the form says so until nothing is left to save.
    if (held.length === 0) setNotSaved(false);
    else if (held.some(([key, edit]) => edit.tried && storedNow(key, edit))) setNotSaved(true);
  }, [stored, edits, busy]);

  const shown = { ...formOf(stored) } as F;
  for (const [key, edit] of held) (shown as Record<string, unknown>)[key] = edit.value;

  /** The user set a field; set back to what it was changed from, it follows the store again. */
  const change = <K extends Key>(key: K, value: F[K]) =>
    setEdits((current) => {
      const from = current[key]?.from ?? stored;
      const next = { ...current };
      if (sameValue(formOf(from)[key], value)) delete next[key];
      else next[key] = { value, from, tried: false };
      return next;
    });

  return {
    shown,
    changed: held.length > 0,
    notSaved: notSaved && !busy,
    change,
    /** The changed fields, with each value in the record's own form. */
    edits: (toRecord: (key: Key, value: unknown) => unknown): FieldEdit<R>[] =>
      held.map(([key, edit]) => ({ key, value: toRecord(key, edit.value), from: edit.from })),
  };
}

function mapEdits<R, F>(
  edits: HeldEdits<R, F>,
  change: (edit: HeldEdit<R>, key: keyof F & keyof R & string) => HeldEdit<R> | null,
): HeldEdits<R, F> {
  const next: HeldEdits<R, F> = {};
  for (const [key, edit] of Object.entries(edits) as [keyof F & keyof R & string, HeldEdit<R>][]) {
    const kept = change(edit, key);
    if (kept) next[key] = kept;
  }
  return next;
}
