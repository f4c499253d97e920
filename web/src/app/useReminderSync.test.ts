// @vitest-environment jsdom
import { act, renderHook, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { defaultAppState } from '../domain/defaults';
import type { AppState } from '../domain/records';
import { reminderErrorEvent } from '../reminders';
import { InMemoryRepository } from './testing/InMemoryRepository';
import { useReminderSync, type ReminderSyncInputs } from './useReminderSync';

function syncing(overrides: Partial<ReminderSyncInputs> = {}) {
  const seen = { syncs: [] as Array<AppState | null>, refreshes: [] as unknown[], errors: [] as string[] };
  const refreshReminderState = async () => defaultAppState();
  const inputs: ReminderSyncInputs = {
    syncReminder: async (state, refresh) => {
      seen.syncs.push(state);
      seen.refreshes.push(refresh);
    },
    repository: new InMemoryRepository('uid-sam'),
    appState: defaultAppState(),
    refreshReminderState,
    showError: (text) => seen.errors.push(text),
    ...overrides,
  };
  const hook = renderHook((props: ReminderSyncInputs) => useReminderSync(props), { initialProps: inputs });
  return { ...hook, inputs, seen, refreshReminderState };
}

describe('the reminder sync', () => {
  it('plans with the state at each change of a part that decides the reminder, and with none while signed out', () => {
    const { rerender, inputs, seen, refreshReminderState } = syncing();
    expect(seen.syncs).toEqual([inputs.appState]);
    expect(seen.refreshes).toEqual([refreshReminderState]);

    rerender({ ...inputs, appState: { ...inputs.appState } });
    expect(seen.syncs).toHaveLength(1);

    const changed = { ...inputs.appState, preferences: { ...inputs.appState.preferences, intervalMinutes: 25 } };
    rerender({ ...inputs, appState: changed });
    rerender({ ...inputs, appState: changed, repository: null });
    expect(seen.syncs).toEqual([inputs.appState, changed, null]);
  });

  it('plans again at once, on demand, with the state on screen', async () => {
    const { result, inputs, seen, refreshReminderState } = syncing();
    await result.current();
    expect(seen.syncs).toEqual([inputs.appState, inputs.appState]);
    expect(seen.refreshes).toEqual([refreshReminderState, refreshReminderState]);
  });

  it('says the change saved when planning fails', async () => {
    const { seen } = syncing({ syncReminder: () => Promise.reject(new Error('Reminder is too long')) });
    await waitFor(() =>
      expect(seen.errors).toEqual(['Your change saved, but the reminder could not be scheduled: Reminder is too long']),
    );
  });

  it('shows the reminder failures that arrive on their own, as they are, until it goes', () => {
    const { seen, unmount } = syncing();
    act(() => {
      window.dispatchEvent(new CustomEvent(reminderErrorEvent, { detail: 'The reminder expired before it could be shown.' }));
      window.dispatchEvent(new CustomEvent(reminderErrorEvent, { detail: 42 }));
      window.dispatchEvent(new CustomEvent(reminderErrorEvent));
    });
    expect(seen.errors).toEqual(['The reminder expired before it could be shown.', '42', '']);
    unmount();
    window.dispatchEvent(new CustomEvent(reminderErrorEvent, { detail: 'Late.' }));
    expect(seen.errors).toHaveLength(3);
  });
});
