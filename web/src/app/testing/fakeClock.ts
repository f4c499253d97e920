import { act, cleanup } from '@testing-library/react';
import { afterEach, beforeEach, vi } from 'vitest';
import type { AppState } from '../../domain/records';
import { stateWith, type StoredStateChanges } from './signedIn';

/** The tests' present moment; every figure on screen is computed from it. */
export const clockStart = Date.parse('2026-03-10T09:00:00.000Z');
/** The zone the tests' days are kept in, so that their dates fall where the figures expect. */
export const clockZone = 'UTC';

/** A stored state as `stateWith` makes it, its days kept in the clock's zone unless the changes name another. */
export function stateOnClock(changes: StoredStateChanges = {}): AppState {
  return stateWith({ ...changes, preferences: { timezone: clockZone, ...changes.preferences } });
}

/**
 * Fakes the clock the shell and the pages read: Date and the timers the page's
 * clock wakes with. The tests wait for the page on the real task queue
 * (setImmediate), which stays as it is.
 */
function installFakeClock(now = clockStart): void {
  vi.useFakeTimers({ toFake: ['Date', 'setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'], now });
  // The testing library recognises fake timers by jest's name only; after each
  // gesture it waits for a zero timeout, which it then moves on through this.
  Object.assign(globalThis, { jest: { advanceTimersByTime: (ms: number) => vi.advanceTimersByTime(ms) } });
}

/** Each test of the file starts on the fake clock and ends with the page, the clock and the spies undone. */
export function useFakeClockPerTest(): void {
  // Rendering the whole application is slow on a busy machine; slowness is not what these tests judge.
  vi.setConfig({ testTimeout: 30_000 });
  beforeEach(() => installFakeClock());
  afterEach(() => {
    cleanup();
    Reflect.deleteProperty(globalThis, 'jest');
    vi.useRealTimers();
    vi.restoreAllMocks();
  });
}

/** Moves the fake clock on and lets every wake of the page's clock that falls due meanwhile run. */
export function advanceClock(ms: number): void {
  act(() => {
    vi.advanceTimersByTime(ms);
  });
}
