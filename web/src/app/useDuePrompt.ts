import { useEffect, useRef, useState } from 'react';
import type { Repository } from '../cloud/cloudContract';
import { restartCountdown } from '../domain/day';
import { pickNextExercise } from '../domain/moves';
import type { Activity, ActivityStatus, AppState, Exercise } from '../domain/records';
import type { ShellServices } from './shellServices';
import type { RunBusy } from './useBusyRunner';

export interface DuePromptInputs {
  appState: AppState;
  repository: Repository | null;
  isDueNow: boolean;
  holdsReminders: boolean;
  plannedExercise: ShellServices['plannedExercise'];
  runBusy: RunBusy;
}

/** The move the prompt names while the reminder is due, and what answers it. */
export interface DuePrompt {
  move: Exercise | null;
  /** Logs the move as done or skipped and starts the next countdown, in one write. */
  complete(status: ActivityStatus): Promise<void>;
  /** Another move for the prompt on screen only: the round, the store and the host stay as they are. */
  swap(): void;
}

export const doneText = 'Nice one. Movement logged.';
export const skippedText = 'Skipped. Another nudge next time.';

/** The prompt, and `forget`, which drops the move held, as when the account changes. */
export function useDuePrompt(inputs: DuePromptInputs): DuePrompt & { forget(): void } {
  const { appState, repository, isDueNow, holdsReminders, plannedExercise, runBusy } = inputs;
  const [heldMove, setHeldMove] = useState<Exercise | null>(null);
  // Counts the changes of account: an answer given for one leaves the next one's prompt alone.
  const session = useRef(0);
  // Named during render, so the render on which the reminder falls due already shows its move.
  const move = isDueNow ? (heldMove ?? plannedExercise(appState) ?? null) : null;

  async function complete(status: ActivityStatus): Promise<void> {
    const { day, preferences } = appState;
    if (!repository || !day || !move || !holdsReminders) return;
    const target = repository;
    const startedIn = session.current;
    const interval = preferences.intervalMinutes;
    await runBusy(
      async () => {
        const activity: Activity = {
          id: crypto.randomUUID(),
          exerciseId: move.id,
          name: move.name,
          amount: move.amount,
          unit: move.unit,
          at: new Date().toISOString(),
          status,
          note: '',
        };
        await target.complete(activity, restartCountdown(day, interval, Date.now()), day);
        if (session.current === startedIn) setHeldMove(null);
      },
      status === 'done' ? doneText : skippedText,
    );
  }

  function swap(): void {
    if (!move) return;
    const { exercises, activities, selection } = appState;
    setHeldMove(pickNextExercise(exercises, activities, move.id, Math.random, selection));
  }

  // Holds the move named while the reminder is due.
  useEffect(() => {
    if (isDueNow) {
      if (!heldMove) setHeldMove(plannedExercise(appState) ?? null);
    } else if (heldMove) {
      setHeldMove(null);
    }
  }, [isDueNow, appState.exercises, appState.activities, heldMove]);

  function forget(): void {
    session.current += 1;
    setHeldMove(null);
  }

  return { move, complete, swap, forget };
}
