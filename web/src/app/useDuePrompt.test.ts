// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { applyDayAction } from '../domain/day';
import { defaultAppState } from '../domain/defaults';
import type { AppState, Exercise } from '../domain/records';
import { InMemoryRepository } from './testing/InMemoryRepository';
import { useDuePrompt, type DuePromptInputs } from './useDuePrompt';

const thisDevice = 'device-under-test';
const minute = 60_000;

/** A day started 61 minutes ago on the 60-minute interval, its moves in a fixed order. */
function dueState(): AppState {
  const state = defaultAppState();
  const now = Date.now();
  const day = applyDayAction(null, 'start', 60, thisDevice, new Date(now - 61 * minute).toISOString(), now);
  return { ...state, day, selection: { mode: 'ordered', order: [] } };
}

const named = (state: AppState, name: string): Exercise => state.exercises.find((move) => move.name === name)!;

function prompt(overrides: Partial<DuePromptInputs> = {}) {
  const appState = overrides.appState ?? dueState();
  const repository = new InMemoryRepository('uid-sam', appState);
  const said: string[] = [];
  const planned = { name: 'Goblet squats' };
  const inputs: DuePromptInputs = {
    appState,
    repository,
    isDueNow: true,
    holdsReminders: true,
    plannedExercise: (state) => named(state, planned.name),
    runBusy: async (action, successText = '') => {
      await action();
      said.push(successText);
    },
    ...overrides,
  };
  const hook = renderHook((props: DuePromptInputs) => useDuePrompt(props), { initialProps: inputs });
  const shown = () => hook.result.current.move?.name ?? null;
  return { ...hook, inputs, repository, said, planned, shown };
}

describe('the due prompt', () => {
  it('names the planned move from the moment it is due, holds it while due, and asks again the next time', () => {
    const { rerender, inputs, planned, shown } = prompt({ isDueNow: false });
    expect(shown()).toBeNull();
    rerender({ ...inputs, isDueNow: true });
    expect(shown()).toBe('Goblet squats');

    planned.name = 'Push-ups';
    rerender({ ...inputs, isDueNow: true, appState: { ...inputs.appState } });
    expect(shown()).toBe('Goblet squats');

    rerender({ ...inputs, isDueNow: false });
    expect(shown()).toBeNull();
    rerender({ ...inputs, isDueNow: true });
    expect(shown()).toBe('Push-ups');
  });

  it('swaps to another move on screen only, until it is forgotten', () => {
    const { result, repository, shown } = prompt();
    const before = structuredClone(repository.stored);
    act(() => result.current.swap());
    expect(shown()).toBe('EXO cycle');
    act(() => result.current.swap());
    expect(shown()).toBe('Push-ups');
    expect(repository.stored).toEqual(before);

    act(() => result.current.forget());
    expect(shown()).toBe('Goblet squats');
  });

  it.each([
    ['done', 'Nice one. Movement logged.'],
    ['skipped', 'Skipped. Another nudge next time.'],
  ] as const)('logs the move shown as %s and restarts the countdown in one write', async (status, text) => {
    const { result, repository, said, planned, shown, inputs } = prompt();
    act(() => result.current.swap());
    planned.name = 'A little walk';
    await act(() => result.current.complete(status));

    const move = named(inputs.appState, 'EXO cycle');
    expect(repository.stored.activities).toEqual([
      expect.objectContaining({ exerciseId: move.id, name: 'EXO cycle', amount: move.amount, unit: move.unit, status, note: '' }),
    ]);
    expect(repository.stored.day!.nextDueActiveMs).toBeGreaterThan(inputs.appState.day!.nextDueActiveMs);
    expect(said).toEqual([text]);
    // The move held is let go: the plan names the next one.
    expect(shown()).toBe('A little walk');
  });

  it.each([
    ['no move is shown', { isDueNow: false }],
    ['another device holds the reminders', { holdsReminders: false }],
    ['there is no day', { appState: defaultAppState() }],
    ['no one is signed in', { repository: null }],
  ] as const)('writes and says nothing when %s', async (_label, overrides: Partial<DuePromptInputs>) => {
    const { result, repository, said } = prompt(overrides);
    await act(() => result.current.complete('done'));
    expect(repository.stored.activities).toEqual([]);
    expect(said).toEqual([]);
  });
});
