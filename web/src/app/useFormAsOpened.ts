import { useLayoutEffect, useRef } from 'react';
import { changedFields, EditConflict, withFields } from '../domain/fieldEdits';

/** Every named field's text; an unticked box is absent. */
function formTexts(form: HTMLFormElement): Record<string, string> {
  const texts: Record<string, string> = {};
  for (const [name, value] of new FormData(form)) texts[name] = String(value);
  return texts;
}

/** A save's fields: the names it changed, and every field's text when it began. */
export interface SentForm {
  changed: string[];
  texts: Record<string, string>;
}

/**
 * The fields of a form as it was drawn first, so that a save can tell which
 * ones the user changed: only those are written, the others keep what the
 * store holds. Give `form` to the form element. Its fields stay the user's
 * own (not drawn from state), so showing stored values leaves the keyboard where it is.
 */
export function useFormAsOpened() {
  const form = useRef<HTMLFormElement>(null);
  const opened = useRef<Record<string, string>>({});
  useLayoutEffect(() => {
    if (form.current) opened.current = formTexts(form.current);
  }, []);
  /** Shows the stored texts in the named fields, which then count as unchanged again. */
  function showStored(names: readonly string[], texts: Record<string, string>): void {
    for (const name of names) {
      const field = form.current?.elements.namedItem(name);
      if (field instanceof HTMLInputElement && field.type === 'checkbox') field.checked = name in texts;
      else if (field instanceof HTMLInputElement || field instanceof HTMLTextAreaElement || field instanceof HTMLSelectElement) {
        field.value = texts[name] ?? '';
      }
      if (name in texts) opened.current[name] = texts[name];
      else delete opened.current[name];
    }
  }
  return {
    form,
    /**
     * What a save sends: the names of the fields whose text differs from the
     * one the form opened with, and every field's text as the save began.
     */
    sending: (current: HTMLFormElement): SentForm => {
      const texts = formTexts(current);
      return { changed: changedFields(opened.current, texts), texts };
    },
    /**
     * After a save refused for a field another device changed too: every
     * field but the user's other changes shows what is stored, except one the
     * user has changed since the save began, which keeps the user's text.
     * Answers the record the shown fields now stand on, or null for any other failure.
     */
    rebaseOnConflict<R extends object>(
      failure: unknown,
      { base, sent, fieldNames, textsOf }: { base: R; sent: SentForm; fieldNames: readonly string[]; textsOf: (record: R) => Record<string, string> },
    ): R | null {
      if (!(failure instanceof EditConflict)) return null;
      const now = form.current ? formTexts(form.current) : sent.texts;
      const names = fieldNames.filter(
        (name) => (!sent.changed.includes(name) || failure.fields.includes(name)) && now[name] === sent.texts[name],
      );
      const rebased = withFields(base, failure.stored, names);
      showStored(names, textsOf(rebased));
      return rebased;
    },
  };
}
