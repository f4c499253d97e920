import { applyDayAction, claimReminderDevice, restartCountdown, type DayAction } from '../../domain/day';
import { pickNextExercise } from '../../domain/moves';
import type { ShellPageProps } from '../../app/pageProps';
import { toIsoString } from '../../app/formatters';

export const snoozeMinutes = 10;

type Props = Pick<
  ShellPageProps,
  'repository' | 'appState' | 'deviceId' | 'runBusy' | 'promptMove' | 'setPromptMove'
>;

/**
 * Applies a day action at the chosen local minute. The day is read afresh so
 * the write is checked against what is stored now, not what was on screen.
 */
export function confirmDayAction(props: Props, action: DayAction, localTime: string, close: () => void): Promise<void> {
  const { repository, deviceId, runBusy } = props;
  return runBusy(async () => {
    const fresh = await repository.load(true);
    const at = toIsoString(localTime);
    const day = applyDayAction(fresh.day, action, fresh.preferences.intervalMinutes, deviceId, at, Date.now());
    await repository.save({ collection: 'days', value: day, expected: fresh.day });
    close();
  });
}

export function useThisDeviceForReminders(props: Props): Promise<void> {
  const { repository, deviceId, runBusy } = props;
  return runBusy(async () => {
    const fresh = await repository.load(true);
    const day = claimReminderDevice(fresh.day, deviceId);
    await repository.save({ collection: 'days', value: day, expected: fresh.day });
  }, 'Reminders moved to this device.');
}

/** Another move for the prompt on screen only: the round, the store and the host stay as they are. */
export function swapPromptMove(props: Props): void {
  const { appState, promptMove, setPromptMove } = props;
  if (!promptMove) return;
  setPromptMove(pickNextExercise(appState.exercises, appState.activities, promptMove.id, Math.random, appState.selection));
}

export function snoozePrompt(props: Props): Promise<void> {
  const { repository, appState, runBusy } = props;
  const day = appState.day;
  if (!day) return Promise.resolve();
  return runBusy(async () => {
    await repository.save({
      collection: 'days',
      value: restartCountdown(day, snoozeMinutes, Date.now()),
      expected: day,
    });
  }, 'Snoozed for 10 active minutes.');
}

export function dismissOnboarding(props: Props): Promise<void> {
  const { repository, appState, runBusy } = props;
  const preferences = { ...appState.preferences, onboarding: true };
  return runBusy(() => repository.save({ collection: 'settings', value: preferences }));
}
