import { remainingActiveMs } from '../../domain/day';
import type { Day } from '../../domain/records';

export interface DayCardWording {
  pill: string;
  heading: string;
  paragraph: string;
  figure: string;
  caption: string;
}

const underway = {
  pill: 'YOUR DAY IS UNDERWAY',
  heading: 'You’re on the clock.',
  paragraph: 'We’ll give you a nudge when it’s time to move.',
  caption: 'until your next move',
};

const onBreak: DayCardWording = {
  pill: 'TAKE YOUR TIME',
  heading: 'A proper little breather.',
  paragraph: 'Your reminder is paused. Pick up right where you left off.',
  figure: 'Paused',
  caption: 'you’re on a break',
};

const offDuty: DayCardWording = {
  pill: 'ON YOUR TERMS',
  heading: 'Ready when you are.',
  paragraph: 'Start your day to begin movement reminders. Breaks are always welcome.',
  figure: 'Let’s go',
  caption: 'one small move at a time',
};

/** Whole minutes to the next reminder, rounded up, so the last seconds still read as 1. */
export function minutesLeft(day: Day | null, now: number): number {
  return Math.ceil(remainingActiveMs(day, now) / 60_000);
}

export function dayCardWording(day: Day | null, now: number, isDueNow: boolean): DayCardWording {
  if (day?.status === 'working') {
    return { ...underway, figure: isDueNow ? 'Kinetta!' : `${minutesLeft(day, now)} min` };
  }
  if (day?.status === 'break') return onBreak;
  return offDuty;
}
