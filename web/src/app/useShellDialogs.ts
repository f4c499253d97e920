import { useState } from 'react';
import type { ImportPreview } from '../cloud/cloudContract';
import type { DayAction } from '../domain/day';
import type { Activity, Exercise } from '../domain/records';

/** One dialog: open while it holds a value. */
export interface OpenDialog<T> {
  value: T | null;
  open(value: T): void;
  close(): void;
}

function useOpenDialog<T>(): OpenDialog<T> {
  const [value, setValue] = useState<T | null>(null);
  return { value, open: setValue, close: () => setValue(null) };
}

/** The dialogs the shell draws over any page, and what each one has open. */
export function useShellDialogs() {
  const dayAction = useOpenDialog<DayAction>();
  const move = useOpenDialog<Exercise>();
  const activity = useOpenDialog<Activity>();
  const importReview = useOpenDialog<ImportPreview>();
  return { dayAction, move, activity, importReview };
}

export type ShellDialogs = ReturnType<typeof useShellDialogs>;
