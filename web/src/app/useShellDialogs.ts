import { useCallback, useState } from 'react';
import type { ImportPreview } from '../cloud/cloudContract';
import type { DayAction } from '../domain/day';
import type { Activity, Exercise } from '../domain/records';

/** One dialog: open while it holds a value. */
export interface OpenDialog<T> {
  value: T | null;
  /** What this opening's error lines are tagged with; a new one at each opening. */
  origin: object | null;
  open(value: T): void;
  close(): void;
}

function useOpenDialog<T>(): OpenDialog<T> {
  const [opened, setOpened] = useState<{ value: T; origin: object } | null>(null);
  // The same function on every render: long lists take it and are drawn again only when it changes.
  const open = useCallback((value: T) => setOpened({ value, origin: {} }), []);
  return { value: opened?.value ?? null, origin: opened?.origin ?? null, open, close: () => setOpened(null) };
}

/** The dialogs the shell draws over any page, and what each one has open. */
export function useShellDialogs() {
  const dayAction = useOpenDialog<DayAction>();
  const move = useOpenDialog<Exercise>();
  const activity = useOpenDialog<Activity>();
  const importReview = useOpenDialog<ImportPreview>();
  return { dayAction, move, activity, importReview, anyOpen: [dayAction, move, activity, importReview].some((dialog) => dialog.value !== null) };
}

export type ShellDialogs = ReturnType<typeof useShellDialogs>;
