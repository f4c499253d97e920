import { useLayoutEffect, useRef } from 'react';
import { changedFields, EditConflict, withFields } from '../domain/fieldEdits';

/** Every named field's text; an unticked box is absent. */
function formTexts(form: HTMLFormElement): Record<string, string> {
  const texts: Record<string, string> = {};
  for (const [name, value] of new FormData(form)) texts[name] = String(value);
  return texts;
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
    /** The names of the fields whose text differs from the one the form opened with. */
    changedNames: (current: HTMLFormElement): string[] => changedFields(opened.current, formTexts(current)),
    /**
     * After a save refused for a field another device changed too: every
     * field but the user's other changes shows what is stored. Answers the
     * record those fields now stand on, or null for any other failure.
     */
    rebaseOnConflict<R extends object>(
      failure: unknown,
      { base, changed, fieldNames, textsOf }: { base: R; changed: readonly string[]; fieldNames: readonly string[]; textsOf: (record: R) => Record<string, string> },
    ): R | null {
      if (!(failure instanceof EditConflict)) return null;
      const names = fieldNames.filter((name) => !changed.includes(name) || failure.fields.includes(name));
      const rebased = withFields(base, failure.stored, names);
      showStored(names, textsOf(rebased));
      return rebased;
    },
  };
}
