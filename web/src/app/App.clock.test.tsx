// @vitest-environment jsdom
import { act, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Activity, Day } from '../domain/records';
import { advanceClock, clockStart, stateOnClock, useFakeClockPerTest } from './testing/fakeClock';
import { renderSignedIn, settle, textOf, thisDevice } from './testing/signedIn';

// The top bar renders whenever the shell does: counting its renders counts the shell's.
const shellRenders = { count: 0 };
vi.mock('./TopBar', async (importOriginal) => {
  const { TopBar } = await importOriginal<typeof import('./TopBar')>();
  return {
    TopBar: (props: Parameters<typeof TopBar>[0]) => {
      shellRenders.count += 1;
      return TopBar(props);
    },
  };
});

useFakeClockPerTest();

const minute = 60_000;
const iso = (ms: number) => new Date(ms).toISOString();
const figure = () => textOf('.countdown-ring strong');
const activeTime = () => textOf('.stats article:nth-child(2) strong');
const movesToday = () => textOf('.stats article:first-child strong');
const prompt = () => screen.queryByRole('region', { name: 'Time to move' });

/** A day working since `startedAgo` ms with `remainingMs` left to its reminder. */
function workingDay(remainingMs: number, startedAgo = 30 * minute): Day {
  const start = iso(Date.now() - startedAgo);
  return {
    id: 'day-1',
    status: 'working',
    periods: [{ start, end: null }],
    changedAt: start,
    nextDueActiveMs: startedAgo + remainingMs,
    reminderDevice: thisDevice,
  };
}

function done(id: string, at: number): Activity {
  return { id, exerciseId: null, name: 'Walk', amount: 5, unit: 'minutes', at: iso(at), status: 'done', note: '' };
}

/** Hides or shows the window, as closing it to the tray and opening it again do. */
function setHidden(hidden: boolean): void {
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (hidden ? 'hidden' : 'visible') });
  act(() => {
    document.dispatchEvent(new Event('visibilitychange'));
  });
}

afterEach(() => {
  Reflect.deleteProperty(document, 'hidden');
  Reflect.deleteProperty(document, 'visibilityState');
});

describe('the clock while the window is hidden', () => {
  it('keeps no timer, and shows the right figures the moment the window shows', async () => {
    await renderSignedIn(stateOnClock({ day: workingDay(5 * minute + 1) }));
    expect(figure()).toBe('6 min');
    setHidden(true);
    expect(vi.getTimerCount()).toBe(0);

    advanceClock(3 * minute);
    expect(figure()).toBe('6 min');
    setHidden(false);
    expect(figure()).toBe('3 min');
    expect(activeTime()).toBe('0h 33mbreaks excluded');

    setHidden(true);
    advanceClock(10 * minute);
    setHidden(false);
    expect(figure()).toBe('Kinetta!');
    expect(prompt()).not.toBeNull();
    await settle();
  });
});

describe('the clock while the window is shown', () => {
  it('changes each figure at its own moment, to the millisecond, without rendering the shell', async () => {
    await renderSignedIn(stateOnClock({ day: workingDay(2 * minute + 30_000, 30 * minute + 20_000) }));
    expect([figure(), activeTime()]).toEqual(['3 min', '0h 30mbreaks excluded']);
    const rendersBefore = shellRenders.count;

    advanceClock(29_999);
    expect([figure(), activeTime()]).toEqual(['3 min', '0h 30mbreaks excluded']);
    advanceClock(1);
    expect(figure()).toBe('2 min');
    advanceClock(9_999);
    expect(activeTime()).toBe('0h 30mbreaks excluded');
    advanceClock(1);
    expect(activeTime()).toBe('0h 31mbreaks excluded');
    advanceClock(minute);
    expect([figure(), activeTime()]).toEqual(['1 min', '0h 32mbreaks excluded']);
    expect(shellRenders.count).toBe(rendersBefore);
    // Between two changes the page sleeps on a single timer.
    expect(vi.getTimerCount()).toBe(1);
  });

  it('shows the prompt at the due moment', async () => {
    await renderSignedIn(stateOnClock({ day: workingDay(30_000) }));
    advanceClock(29_999);
    expect([figure(), prompt()]).toEqual(['1 min', null]);
    advanceClock(1);
    expect(figure()).toBe('Kinetta!');
    expect(prompt()).not.toBeNull();
    await settle();
  });

  it('turns to the new date at midnight in the saved zone', async () => {
    const midnight = Date.parse('2026-03-11T00:00:00.000Z');
    vi.setSystemTime(midnight - 30_000);
    await renderSignedIn(stateOnClock({ activities: [done('late', midnight - 10 * minute)], preferences: { timezone: 'UTC' } }));
    expect(movesToday()).toBe('1little wins');
    expect(document.querySelectorAll('.activity-row')).toHaveLength(1);

    advanceClock(29_999);
    expect(movesToday()).toBe('1little wins');
    advanceClock(1);
    expect(movesToday()).toBe('0little wins');
    expect(textOf('.empty-state h3')).toBe('Your first little win is waiting.');
  });

  it('turns the top bar to the new date at the device’s own midnight', async () => {
    // A saved zone whose midnight is not the device's, so only the top bar's own clock can turn it.
    const savedZone = new Date().getTimezoneOffset() === -14 * 60 ? 'Etc/GMT+12' : 'Pacific/Kiritimati';
    await renderSignedIn(stateOnClock({ preferences: { timezone: savedZone } }));
    const date = new Intl.DateTimeFormat('en-NZ', { weekday: 'long', day: 'numeric', month: 'long' });
    const local = new Date(Date.now());
    const localMidnight = new Date(local.getFullYear(), local.getMonth(), local.getDate() + 1).getTime();
    advanceClock(localMidnight - 1 - Date.now());
    expect(textOf('.topbar > span')).toBe(date.format(localMidnight - 1));
    advanceClock(1);
    expect(textOf('.topbar > span')).toBe(date.format(localMidnight));
  });

  it('keeps the time field’s maximum at the current minute while a dialog is open', async () => {
    const { user } = await renderSignedIn(stateOnClock());
    vi.setSystemTime(clockStart + 45_000);
    await user.click(screen.getByRole('button', { name: 'Log activity' }));
    const field = () => screen.getByLabelText('When') as HTMLInputElement;
    const max = field().max;
    advanceClock(14_999);
    expect(field().max).toBe(max);
    advanceClock(1);
    expect(field().max).not.toBe(max);
    expect(new Date(field().max).getMinutes()).toBe(new Date(clockStart + minute).getMinutes());
  });
});
