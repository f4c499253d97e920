import { act, cleanup, render, screen } from '@testing-library/react';
import userEvent, { type UserEvent } from '@testing-library/user-event';
import { afterEach, beforeEach, vi } from 'vitest';
import { App } from '../App';
import { createFakeCloud } from './fakeCloud';
import { InMemoryRepository } from './InMemoryRepository';
import { allowModalDialogs } from './modalDialogs';
import { createTestServices } from './testServices';
import { defaultAppState } from '../../domain/defaults';
import type { AppState, Preferences } from '../../domain/records';

export const thisDevice = 'device-under-test';
export const otherDevice = 'device-elsewhere';
/** The tests' present moment; every figure on screen is computed from it. */
export const clockStart = Date.parse('2026-03-10T09:00:00.000Z');

/**
 * Fakes the clock the shell and the pages read: Date and the timers the page's
 * clock wakes with. The tests wait for the page on the real task queue
 * (setImmediate), which stays as it is.
 */
export function installFakeClock(now = clockStart): void {
  vi.useFakeTimers({ toFake: ['Date', 'setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'], now });
  // The testing library recognises fake timers by jest's name only; after each
  // gesture it waits for a zero timeout, which it then moves on through this.
  Object.assign(globalThis, { jest: { advanceTimersByTime: (ms: number) => vi.advanceTimersByTime(ms) } });
  allowModalDialogs();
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

export function stateWith(overrides: Partial<Omit<AppState, 'preferences'>> & { preferences?: Partial<Preferences> } = {}): AppState {
  const base = defaultAppState();
  return { ...base, ...overrides, preferences: { ...base.preferences, timezone: 'UTC', ...overrides.preferences } };
}

/**
 * Lets every action started so far run to its end: the shell's state updates
 * after an await are rendered on a later task, so a few turns of the task
 * queue pass inside act.
 */
export async function settle(): Promise<void> {
  for (let i = 0; i < 5; i++) await act(() => new Promise<void>((resolve) => setImmediate(resolve)));
}

/** A user whose every gesture waits for what it started, so a test reads the outcome. */
function settlingUser(): UserEvent {
  const user = userEvent.setup({ delay: null });
  const settled =
    <A extends unknown[]>(gesture: (...args: A) => Promise<unknown>) =>
    async (...args: A) => {
      await gesture(...args);
      await settle();
    };
  return {
    ...user,
    click: settled(user.click),
    clear: settled(user.clear),
    type: settled(user.type),
    selectOptions: settled(user.selectOptions),
    keyboard: settled(user.keyboard),
  };
}

/** The whole application, signed in on this device, with the given state stored. */
export async function renderSignedIn(initial: AppState = stateWith()) {
  const cloud = createFakeCloud();
  const repository = new InMemoryRepository('uid-sam', initial);
  cloud.repositoryFor(repository.uid, () => repository);
  const services = createTestServices(cloud, thisDevice);
  render(<App services={services} />);
  act(() => cloud.restore({ id: repository.uid, email: 'sam@example.com' }));
  await settle();
  screen.getByRole('navigation', { name: 'Main navigation' });
  return { repository, services, user: settlingUser(), settle };
}

/** Moves the fake clock on and lets the shell's one-second tick run. */
export function advanceClock(ms: number): void {
  act(() => {
    vi.advanceTimersByTime(ms);
  });
}

export const textOf = (selector: string): string | null => document.querySelector(selector)?.textContent ?? null;
