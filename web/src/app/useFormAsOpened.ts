import { useLayoutEffect, useRef } from 'react';
import { changedFields } from '../domain/fieldEdits';

/** Every named field's text; an unticked box is absent. */
function formTexts(form: HTMLFormElement): Record<string, string> {
  const texts: Record<string, string> = {};
  for (const [name, value] of new FormData(form)) texts[name] = String(value);
  return texts;
}

/**
 * The fields of a form as it was drawn first, so that a save can tell which
 * ones the user changed: only those are written, the others keep what the
 * store holds. Give `form` to the form element.
 */
export function useFormAsOpened() {
  const form = useRef<HTMLFormElement>(null);
  const opened = useRef<Record<string, string>>({});
  useLayoutEffect(() => {
    if (form.current) opened.current = formTexts(form.current);
  }, []);
  return {
    form,
    /** The names of the fields whose text differs from the one the form opened with. */
    changedNames: (current: HTMLFormElement): string[] => changedFields(opened.current, formTexts(current)),
  };
}
