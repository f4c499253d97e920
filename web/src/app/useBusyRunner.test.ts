// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { authFailure } from './testing/fakeCloud';
import { useBusyRunner } from './useBusyRunner';

/** An action that ends when the test says so. */
function heldAction() {
  let finish!: (failure?: unknown) => void;
  const ended = new Promise<void>((resolve, reject) => {
    finish = (failure) => (failure === undefined ? resolve() : reject(failure));
  });
  return { action: () => ended, finish };
}

describe('the busy runner', () => {
  it('is busy while its action runs and drops a second action started meanwhile', async () => {
    const { result } = renderHook(() => useBusyRunner());
    const first = heldAction();
    const runs: string[] = [];
    let running!: Promise<void>;
    act(() => {
      running = result.current.run(() => (runs.push('first'), first.action()), 'First done.');
    });
    expect([result.current.busy, result.current.isRunning()]).toEqual([true, true]);

    await act(() => result.current.run(async () => void runs.push('second'), 'Second done.'));
    expect(runs).toEqual(['first']);

    await act(async () => {
      first.finish();
      await running;
    });
    expect([result.current.busy, result.current.isRunning(), result.current.statusText]).toEqual([false, false, 'First done.']);

    await act(() => result.current.run(async () => void runs.push('third')));
    expect(runs).toEqual(['first', 'third']);
  });

  it('clears both lines as an action starts and says what the failure means to the user', async () => {
    const { result } = renderHook(() => useBusyRunner());
    await act(() => result.current.run(async () => undefined, 'Saved.'));
    act(() => result.current.showError('An earlier failure.'));
    expect([result.current.errorText, result.current.statusText]).toEqual(['An earlier failure.', 'Saved.']);

    const held = heldAction();
    let running!: Promise<void>;
    act(() => {
      running = result.current.run(held.action, 'Not said.');
    });
    expect([result.current.errorText, result.current.statusText]).toEqual(['', '']);

    await act(async () => {
      held.finish(authFailure('auth/too-many-requests'));
      await running;
    });
    expect([result.current.errorText, result.current.statusText, result.current.busy]).toEqual([
      'Too many attempts. Please wait a little before trying again.',
      '',
      false,
    ]);

    act(() => result.current.dismissError());
    expect(result.current.errorText).toBe('');
  });

  it.each([
    ['answers', undefined],
    ['fails', new Error('Unable to reach your account. Check your connection and try again.')],
  ])('runs an action ahead of one that hangs; when the overtaken one %s at last, nothing is said', async (_, outcome) => {
    const { result } = renderHook(() => useBusyRunner());
    const hung = heldAction();
    let hanging!: Promise<void>;
    act(() => {
      hanging = result.current.run(hung.action, 'Not said.');
    });
    const ahead = heldAction();
    let leaving!: Promise<void>;
    act(() => {
      leaving = result.current.runAhead(ahead.action);
    });
    expect([result.current.busy, result.current.isRunning()]).toEqual([true, true]);
    await act(async () => {
      ahead.finish();
      await leaving;
    });
    expect([result.current.busy, result.current.isRunning()]).toEqual([false, false]);

    const next = heldAction();
    let following!: Promise<void>;
    act(() => {
      following = result.current.run(next.action, 'Next done.');
    });
    await act(async () => {
      hung.finish(outcome);
      await hanging;
    });
    expect([result.current.busy, result.current.isRunning(), result.current.errorText, result.current.statusText]).toEqual([
      true,
      true,
      '',
      '',
    ]);
    await act(async () => {
      next.finish();
      await following;
    });
    expect([result.current.busy, result.current.statusText]).toEqual([false, 'Next done.']);
  });
});
