// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defaultAppState } from '../domain/defaults';
import type { Activity, AppState, Day } from '../domain/records';
import { useTodayView } from './useTodayView';

const thisDevice = 'device-under-test';
const minute = 60_000;
const clockStart = Date.parse('2026-03-10T23:50:00.000Z');
const iso = (ms: number) => new Date(ms).toISOString();

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date', 'setTimeout', 'clearTimeout'], now: clockStart });
});
afterEach(() => {
  vi.useRealTimers();
});

function day(status: Day['status'], reminderDevice: string, remainingMs = 30 * minute): Day {
  const start = iso(clockStart - 30 * minute);
  return {
    id: 'day-1',
    status,
    periods: [{ start, end: status === 'working' ? null : iso(clockStart - minute) }],
    changedAt: start,
    nextDueActiveMs: 30 * minute + remainingMs,
    reminderDevice,
  };
}

function activity(id: string, at: number, status: Activity['status'] = 'done'): Activity {
  return { id, exerciseId: null, name: 'Walk', amount: 5, unit: 'minutes', at: iso(at), status, note: '' };
}

function stateWith(overrides: Partial<AppState>): AppState {
  const state = defaultAppState();
  return { ...state, ...overrides, preferences: { ...state.preferences, timezone: 'UTC' } };
}

const advance = (ms: number) => act(() => void vi.advanceTimersByTime(ms));

describe('the day as this device sees it', () => {
  it.each([
    ['no day', null, [false, false, true]],
    ['a working day on this device', day('working', thisDevice), [true, false, true]],
    ['a break of a day on another device', day('break', 'device-elsewhere'), [false, true, false]],
    ['an ended day of another device', day('ended', 'device-elsewhere'), [false, false, true]],
  ] as const)('with %s: working, on a break, holding the reminders', (_label, today, expected) => {
    const { result } = renderHook(() => useTodayView(stateWith({ day: today }), thisDevice, true));
    const { working, onBreak, holdsReminders } = result.current;
    expect([working, onBreak, holdsReminders]).toEqual(expected);
  });

  it('turns due at the due moment, to the millisecond, only on the device holding the reminders and signed in', () => {
    const due = (device: string, signedIn: boolean) =>
      renderHook(() => useTodayView(stateWith({ day: day('working', device, 30_000) }), thisDevice, signedIn)).result;
    const here = due(thisDevice, true);
    const elsewhere = due('device-elsewhere', true);
    const signedOut = due(thisDevice, false);
    advance(29_999);
    expect(here.current.isDueNow).toBe(false);
    advance(1);
    expect([here.current.isDueNow, elsewhere.current.isDueNow, signedOut.current.isDueNow]).toEqual([true, false, false]);
  });

  it('keeps the activities of today in the saved zone, and turns to the new date at its midnight', () => {
    const activities = [activity('late', clockStart - 5 * minute), activity('skipped', clockStart - minute, 'skipped'), activity('yesterday', clockStart - 24 * 60 * minute)];
    const { result } = renderHook(() => useTodayView(stateWith({ activities }), thisDevice, true));
    const ids = (list: Activity[]) => list.map((entry) => entry.id);
    expect([ids(result.current.todaysActivities), ids(result.current.todaysDone)]).toEqual([['late', 'skipped'], ['late']]);

    advance(10 * minute - 1);
    expect(ids(result.current.todaysActivities)).toEqual(['late', 'skipped']);
    advance(1);
    expect([ids(result.current.todaysActivities), ids(result.current.todaysDone)]).toEqual([[], []]);
  });
});
