// @vitest-environment jsdom
import { act, renderHook, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { CloudTimeout, CloudUnconfirmed } from '../cloud/cloudFailure';
import { defaultAppState } from '../domain/defaults';
import { ValidationError } from '../domain/validation';
import type { AppState } from '../domain/records';
import { InMemoryRepository } from './testing/InMemoryRepository';
import { answerRetryMs, useAppState } from './useAppState';
import { isConnectionFault, userMessageFor } from './userMessage';

function stateWithInterval(intervalMinutes: number): AppState {
  const state = defaultAppState();
  return { ...state, preferences: { ...state.preferences, intervalMinutes } };
}

/** The hook with a reload key and a busy flag the test sets, signed in to `repository`. */
function signedInTo(repository: InMemoryRepository) {
  const shown = { busy: false, errors: [] as string[], errorLine: '', connectionFault: false };
  const showFailure = (failure: unknown) => {
    const text = userMessageFor(failure);
    shown.errors.push(text);
    shown.errorLine = text;
    shown.connectionFault = isConnectionFault(failure);
  };
  const clearError = () => void (shown.errorLine = '');
  const clearConnectionFault = () => void (shown.connectionFault && (shown.errorLine = ''));
  const reading = { isBusy: () => shown.busy, showFailure, clearError, clearConnectionFault };
  const hook = renderHook(({ reloadKey }) => useAppState({ reloadKey, ...reading }), {
    initialProps: { reloadKey: 'Today' },
  });
  act(() => hook.result.current.switchAccount(repository));
  return { ...hook, shown, interval: () => hook.result.current.appState.preferences.intervalMinutes };
}

const setVisibility = (state: 'visible' | 'hidden') =>
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => state });

afterEach(() => {
  Reflect.deleteProperty(document, 'visibilityState');
  vi.useRealTimers();
});

describe('reading the account’s state', () => {
  it('reads it whole at sign-in and at each change of the reload key, keeping the newest read', async () => {
    const repository = new InMemoryRepository('uid-sam', stateWithInterval(30));
    repository.holdLoads();
    const { rerender, interval } = signedInTo(repository);
    await waitFor(() => expect(repository.heldLoadCount).toBe(1));
    expect(interval()).toBe(60);

    repository.stored.preferences.intervalMinutes = 45;
    rerender({ reloadKey: 'Settings' });
    await waitFor(() => expect(repository.heldLoadCount).toBe(2));
    await act(async () => repository.releaseLoadAt(1));
    expect(interval()).toBe(45);
    // The older read answers last, with what is stored by then: it is dropped.
    repository.stored.preferences.intervalMinutes = 20;
    await act(async () => repository.releaseLoadAt(0));
    expect(interval()).toBe(45);
    expect(repository.loads).toEqual([true, true]);
  });

  it.each([
    ['the window shows again', 'visibilitychange', 'visible', false, [true, true]],
    ['the window gets the focus', 'focus', 'visible', false, [true, true]],
    ['the window gets the focus while hidden', 'focus', 'hidden', false, [true]],
    ['the window shows again while an action runs', 'visibilitychange', 'visible', true, [true]],
  ] as const)('reads again when %s only if it is shown and idle', async (_label, event, visibility, busy, loads) => {
    const repository = new InMemoryRepository('uid-sam');
    const { shown } = signedInTo(repository);
    await waitFor(() => expect(repository.loads).toEqual([true]));
    shown.busy = busy;
    setVisibility(visibility);
    const target = event === 'focus' ? window : document;
    await act(async () => void target.dispatchEvent(new Event(event)));
    expect(repository.loads).toEqual(loads);
  });

  it('reads once per return of the window, whether it is shown, focused or both', async () => {
    const repository = new InMemoryRepository('uid-sam');
    signedInTo(repository);
    await waitFor(() => expect(repository.loads).toEqual([true]));
    const send = (target: EventTarget, event: string) => act(async () => void target.dispatchEvent(new Event(event)));

    setVisibility('hidden');
    await send(document, 'visibilitychange');
    await send(window, 'blur');
    setVisibility('visible');
    await send(document, 'visibilitychange');
    await send(window, 'focus');
    expect(repository.loads).toEqual([true, true]);

    await send(window, 'blur');
    await send(window, 'focus');
    expect(repository.loads).toEqual([true, true, true]);
  });

  it('knows whether the account has been read: failed until a read succeeds, then kept through later failures', async () => {
    const repository = new InMemoryRepository('uid-sam', stateWithInterval(30));
    const load = repository.load.bind(repository);
    let reachable = false;
    repository.load = (force) => (reachable ? load(force) : Promise.reject(new Error('Unable to reach your account.')));
    const { result, interval, shown } = signedInTo(repository);
    await waitFor(() => expect(result.current.accountLoad).toBe('failed'));
    expect([interval(), shown.errorLine]).toEqual([60, 'Unable to reach your account.']);

    reachable = true;
    await act(async () => void window.dispatchEvent(new Event('online')));
    await waitFor(() => expect(result.current.accountLoad).toBe('loaded'));
    // The first good read takes away the failed one's line.
    expect([interval(), shown.errorLine]).toEqual([30, '']);

    reachable = false;
    await act(async () => void window.dispatchEvent(new Event('online')));
    await waitFor(() => expect(shown.errors).toHaveLength(2));
    expect([result.current.accountLoad, interval()]).toEqual(['loaded', 30]);
    // A later good read takes away only a line saying the account could not be reached: any other may be an action's own.
    reachable = true;
    repository.stored.preferences.intervalMinutes = 35;
    await act(async () => void window.dispatchEvent(new Event('online')));
    await waitFor(() => expect(interval()).toBe(35));
    expect(shown.errorLine).toBe('Unable to reach your account.');
  });

  it('takes away the line of a read that could not reach the account with the next good read, once loaded too', async () => {
    const repository = new InMemoryRepository('uid-sam', stateWithInterval(30));
    const load = repository.load.bind(repository);
    let reachable = true;
    const offline = Object.assign(new Error('Request failed with error: Failed to fetch'), { code: 'unknown' });
    repository.load = (force) => (reachable ? load(force) : Promise.reject(offline));
    const { result, interval, shown } = signedInTo(repository);
    await waitFor(() => expect(result.current.accountLoad).toBe('loaded'));

    reachable = false;
    await act(async () => void window.dispatchEvent(new Event('online')));
    await waitFor(() => expect(shown.errorLine).toBe('Unable to reach your account. Check your connection and try again.'));
    reachable = true;
    repository.stored.preferences.intervalMinutes = 35;
    await act(async () => void window.dispatchEvent(new Event('online')));
    await waitFor(() => expect(interval()).toBe(35));
    expect(shown.errorLine).toBe('');
  });

  it('is loading again after a change of account', async () => {
    const { result } = signedInTo(new InMemoryRepository('uid-sam'));
    await waitFor(() => expect(result.current.accountLoad).toBe('loaded'));
    const alex = new InMemoryRepository('uid-alex');
    alex.holdLoads();
    act(() => result.current.switchAccount(alex));
    expect(result.current.accountLoad).toBe('loading');
  });

  it('shows why a read failed', async () => {
    const repository = new InMemoryRepository('uid-sam');
    repository.load = () => Promise.reject(new Error('Unable to reach your account.'));
    const { shown } = signedInTo(repository);
    await waitFor(() => expect(shown.errors).toEqual(['Unable to reach your account.']));
  });
});

describe('a change of account', () => {
  it('shows the defaults at once, drops the last account’s read in flight and stops following the window for it', async () => {
    const sam = new InMemoryRepository('uid-sam', stateWithInterval(30));
    sam.holdLoads();
    const { result, interval } = signedInTo(sam);
    await waitFor(() => expect(sam.heldLoadCount).toBe(1));

    // The read answers before the switch has been drawn.
    await act(async () => {
      result.current.switchAccount(null);
      sam.releaseLoadAt(0);
    });
    expect([result.current.repository, interval()]).toEqual([null, 60]);
    await act(async () => void window.dispatchEvent(new Event('focus')));
    expect(sam.loads).toEqual([true]);
  });
});

describe('after an action', () => {
  it('reads the state again from the cache', async () => {
    const repository = new InMemoryRepository('uid-sam');
    const { result, interval } = signedInTo(repository);
    await waitFor(() => expect(repository.loads).toEqual([true]));
    const preferences = { ...repository.stored.preferences, intervalMinutes: 25 };
    await act(() => result.current.reloadingAfter(() => repository.save({ collection: 'settings', value: preferences })));
    expect(repository.loads).toEqual([true, false]);
    expect(interval()).toBe(25);
  });

  it.each([
    ['a refusal', new Error('Your day changed on another device. Reopen Today to review it before trying again.'), [true, true]],
    ['a check of the fields, which sent nothing', new ValidationError([]), [true]],
  ])('reads the store afresh after %s', async (_name, failure, loads) => {
    const repository = new InMemoryRepository('uid-sam');
    const { result, interval } = signedInTo(repository);
    await waitFor(() => expect(repository.loads).toEqual([true]));
    repository.stored.preferences.intervalMinutes = 25;
    await act(() => expect(result.current.reloadingAfter(() => Promise.reject(failure))).rejects.toBe(failure));
    await waitFor(() => expect(repository.loads).toEqual(loads));
    expect(interval()).toBe(loads.length === 2 ? 25 : 60);
  });

  it.each([
    ['failed', (ended: Promise<void>) => new CloudTimeout(ended)],
    ['could not be confirmed', (ended: Promise<void>) => new CloudUnconfirmed(ended)],
  ])('reads the store again once a request given up on, which the user was told %s, has ended', async (_told, givenUp) => {
    const repository = new InMemoryRepository('uid-sam');
    const { result, interval } = signedInTo(repository);
    await waitFor(() => expect(repository.loads).toEqual([true]));
    let end!: () => void;
    const failure = givenUp(new Promise<void>((resolve) => (end = resolve)));
    await act(() => expect(result.current.reloadingAfter(() => Promise.reject(failure))).rejects.toBe(failure));
    await waitFor(() => expect(repository.loads).toEqual([true, true]));

    // What the store holds by the time the request ends.
    repository.stored.preferences.intervalMinutes = 25;
    await act(async () => end());
    await waitFor(() => expect(repository.loads).toEqual([true, true, true]));
    expect(interval()).toBe(25);
  });

  it('shows what the read after an unconfirmed change brings, though a quick action ended while it ran', async () => {
    const repository = new InMemoryRepository('uid-sam');
    const { result, interval } = signedInTo(repository);
    await waitFor(() => expect(repository.loads).toEqual([true]));
    repository.holdLoads();
    // The change landed after all.
    repository.stored.preferences.intervalMinutes = 25;
    const unconfirmed = new CloudUnconfirmed();
    await act(() => expect(result.current.reloadingAfter(() => Promise.reject(unconfirmed))).rejects.toBe(unconfirmed));
    await waitFor(() => expect(repository.heldLoadCount).toBe(1));

    // A move switched meanwhile: its read copies the cache the forced read has not filled yet.
    const move = repository.stored.exercises[0];
    await act(() => result.current.reloadingAfter(() => repository.switchMove(move, !move.enabled)));
    expect(repository.loads).toEqual([true, true, false]);
    expect(interval()).toBe(60);

    await act(async () => repository.releaseLoadAt(0));
    expect(interval()).toBe(25);
    expect(result.current.appState.exercises[0].enabled).toBe(!move.enabled);
  });

  it.each([
    ['could not be confirmed', () => new CloudUnconfirmed(Promise.resolve()), 25],
    ['failed before it was sent', () => new CloudTimeout(Promise.resolve()), 60],
  ])('after a change that %s, reads the store again until it answers, however long the network is away', async (_told, givenUp, shown) => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const repository = new InMemoryRepository('uid-sam');
    const load = repository.load.bind(repository);
    let reachable = true;
    let attempts = 0;
    repository.load = (force) => (++attempts && reachable ? load(force) : Promise.reject(new Error('Request failed with error: Failed to fetch')));
    const { result, interval } = signedInTo(repository);
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(interval()).toBe(60);

    reachable = false;
    // Sent, then the answer was lost; the store holds it.
    repository.stored.preferences.intervalMinutes = 25;
    const failure = givenUp();
    await act(() => expect(result.current.reloadingAfter(() => Promise.reject(failure))).rejects.toBe(failure));
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(interval()).toBe(60);

    reachable = true;
    await act(() => vi.advanceTimersByTimeAsync(answerRetryMs));
    expect(interval()).toBe(shown);
    // Once it has answered, it reads no more.
    const attemptsAnswered = attempts;
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(attempts).toBe(attemptsAnswered);
  });

  it('reads nothing when the account changed while the action ran', async () => {
    const sam = new InMemoryRepository('uid-sam');
    const { result } = signedInTo(sam);
    await waitFor(() => expect(sam.loads).toEqual([true]));
    const { reloadingAfter, switchAccount } = result.current;
    const alex = new InMemoryRepository('uid-alex');
    await act(() => reloadingAfter(async () => switchAccount(alex)));
    expect(sam.loads).toEqual([true]);
  });
});

describe('the reminder’s fresh look at the day', () => {
  it('takes the fresh day and preferences into the state, and refuses once the account has changed', async () => {
    const repository = new InMemoryRepository('uid-sam', stateWithInterval(30));
    const { result, interval } = signedInTo(repository);
    await waitFor(() => expect(interval()).toBe(30));
    repository.stored.preferences.intervalMinutes = 25;
    const { refreshReminderState } = result.current;

    const fresh = await act(() => refreshReminderState());
    expect([fresh.preferences.intervalMinutes, interval()]).toEqual([25, 25]);

    act(() => result.current.switchAccount(new InMemoryRepository('uid-alex')));
    await expect(refreshReminderState()).rejects.toThrow('The account changed.');
    act(() => result.current.switchAccount(null));
    await expect(result.current.refreshReminderState()).rejects.toThrow('Sign in to check your day.');
  });
});
