import { useCallback, useRef, useState } from 'react';
import type { ImportPreview } from '../cloud/cloudContract';
import type { DayAction } from '../domain/day';
import type { Activity, Exercise } from '../domain/records';

/** One dialog: open while it holds a value. */
export interface OpenDialog<T> {
  value: T | null;
  open(value: T): void;
  close(): void;
}

function useOpenDialog<T>(beforeOpen: () => void): OpenDialog<T> {
  const [value, setValue] = useState<T | null>(null);
  // The same function on every render: long lists take it and are drawn again only when it changes.
  const open = useCallback((next: T) => {
    beforeOpen();
    setValue(next);
  }, []);
  return { value, open, close: () => setValue(null) };
}

/**
 * The dialogs the shell draws over any page, and what each one has open;
 * `errorTextAtOpen` is the page's error line as it stood when the last one
 * opened, which is the page's own and not the dialog's.
 */
export function useShellDialogs(errorText: string) {
  // The error line as last drawn, read when a dialog opens.
  const errorNow = useRef(errorText);
  errorNow.current = errorText;
  const errorAtOpen = useRef('');
  const noteError = () => {
    errorAtOpen.current = errorNow.current;
  };
  const dayAction = useOpenDialog<DayAction>(noteError);
  const move = useOpenDialog<Exercise>(noteError);
  const activity = useOpenDialog<Activity>(noteError);
  const importReview = useOpenDialog<ImportPreview>(noteError);
  return { dayAction, move, activity, importReview, errorTextAtOpen: () => errorAtOpen.current };
}

export type ShellDialogs = ReturnType<typeof useShellDialogs>;
