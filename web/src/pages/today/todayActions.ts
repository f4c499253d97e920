import { CloudUnconfirmed } from '../../cloud/cloudFailure';
import { applyDayAction, claimReminderDevice, restartCountdown, type DayAction } from '../../domain/day';
import type { Day } from '../../domain/records';
import { toIsoString } from '../../app/formatters';
import type { AccountWrites } from '../../app/accountWrites';

export const snoozeMinutes = 10;

/**
 * Applies a day action at the chosen local minute. The day is read afresh so
 * the write is checked against what is stored now, not what was on screen.
 */
export function confirmDayAction(
  { repository, runBusy }: AccountWrites,
  deviceId: string,
  action: DayAction,
  localTime: string,
  close: () => void,
): Promise<void> {
  return runBusy(async () => {
    const fresh = await repository.load(true);
    const at = toIsoString(localTime);
    const day = applyDayAction(fresh.day, action, fresh.preferences.intervalMinutes, deviceId, at, Date.now());
    try {
      await repository.save({ collection: 'days', value: day, expected: fresh.day });
    } catch (failure) {
      // The change may have landed: its dialog must not offer it again as if nothing happened.
      if (failure instanceof CloudUnconfirmed) close();
      throw failure;
    }
    close();
  });
}

export function useThisDeviceForReminders({ repository, runBusy }: AccountWrites, deviceId: string): Promise<void> {
  return runBusy(async () => {
    const fresh = await repository.load(true);
    const day = claimReminderDevice(fresh.day, deviceId);
    await repository.save({ collection: 'days', value: day, expected: fresh.day });
  }, 'Reminders moved to this device.');
}

export function snoozePrompt({ repository, runBusy }: AccountWrites, day: Day | null): Promise<void> {
  if (!day) return Promise.resolve();
  return runBusy(async () => {
    await repository.save({
      collection: 'days',
      value: restartCountdown(day, snoozeMinutes, Date.now()),
      expected: day,
    });
  }, 'Snoozed for 10 active minutes.');
}

/** Writes only the dismissal, so preferences saved on another device meanwhile stay as they are. */
export function dismissOnboarding({ repository, runBusy }: AccountWrites): Promise<void> {
  return runBusy(() => repository.dismissOnboarding());
}
