import { reminderDueAt } from '../domain/day';
import { roundKey } from '../domain/moves';
import type { AppState, Exercise, ReminderMessage } from '../domain/records';
import { reminderMessage } from '../domain/reminderText';
import { plannedExercise } from './plannedReminder';

/** What one state asks of this device's reminder. */
export interface ReminderPlan {
  move: Exercise | null;
  due: number | null;
  message: ReminderMessage;
  sound: boolean;
  speak: boolean;
  round: string;
  key: string;
}

/** Two plans with the same key are the same reminder. */
export function scheduleKey(
  round: string,
  due: number | null,
  message: ReminderMessage,
  sound: boolean,
  speak: boolean,
): string {
  if (due === null) return 'off';
  const { title, body, spoken } = message;
  return JSON.stringify([round, Math.round(due), { title, body, spoken }, sound, speak]);
}

export function reminderPlanFor(state: AppState | null | undefined, deviceId: string, now: number): ReminderPlan {
  if (!state) {
    const message = { title: '', body: '', spoken: '' };
    return { move: null, due: null, message, sound: false, speak: false, round: '', key: scheduleKey('', null, message, false, false) };
  }
  const move = plannedExercise(state);
  const due = move ? reminderDueAt(state.day, deviceId, now) : null;
  const message = reminderMessage(state.preferences, move);
  const sound = state.preferences.sound === true;
  const speak = sound && state.preferences.speakReminder === true;
  const round = roundKey(state);
  return { move, due, message, sound, speak, round, key: scheduleKey(round, due, message, sound, speak) };
}
