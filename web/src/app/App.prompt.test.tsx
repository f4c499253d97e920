// @vitest-environment jsdom
import { act, cleanup, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { applyDayAction } from '../domain/day';
import { defaultAppState } from '../domain/defaults';
import type { AppState } from '../domain/records';
import type { TodayPageProps } from '../pages/TodayPage';
import { App } from './App';
import type { ShellDialogsProps } from './ShellDialogs';
import { createFakeCloud } from './testing/fakeCloud';
import { InMemoryRepository } from './testing/InMemoryRepository';
import { allowModalDialogs } from './testing/modalDialogs';
import { createTestServices } from './testing/testServices';

// The Today page and the shell's dialogs stand in as probes that hand what the shell gives them to the test.
const shown: { props?: TodayPageProps; dialogs?: ShellDialogsProps['dialogs'] } = {};
vi.mock('../pages/TodayPage', () => ({
  TodayPage: (props: TodayPageProps) => {
    shown.props = props;
    return null;
  },
  DayActionDialog: () => null,
}));
vi.mock('./ShellDialogs', async (importOriginal) => {
  const { ShellDialogs } = await importOriginal<typeof import('./ShellDialogs')>();
  return {
    ShellDialogs: (props: ShellDialogsProps) => {
      shown.dialogs = props.dialogs;
      return ShellDialogs(props);
    },
  };
});

beforeAll(allowModalDialogs);
afterEach(cleanup);

const thisDevice = 'device-under-test';
const minute = 60_000;

/** A day started 61 minutes ago with the 60-minute interval: its reminder is due. */
function dueState(reminderDevice = thisDevice): AppState {
  const state = defaultAppState();
  const now = Date.now();
  const started = applyDayAction(null, 'start', 60, reminderDevice, new Date(now - 61 * minute).toISOString(), now);
  return { ...state, day: started };
}

async function shellWith(state: AppState) {
  const cloud = createFakeCloud();
  const services = createTestServices(cloud, thisDevice);
  const repository = cloud.repositoryFor('uid-sam', () => new InMemoryRepository('uid-sam', state));
  render(<App services={services} />);
  act(() => cloud.restore({ id: 'uid-sam', email: 'sam@example.com' }));
  await waitFor(() => expect(shown.props?.appState.day?.id).toBe(state.day?.id));
  return { repository, services, cloud };
}

describe('the due prompt', () => {
  it('names the planned move while due, and Done logs it with the countdown restarted in one write', async () => {
    const { repository } = await shellWith(dueState());
    await waitFor(() => expect(shown.props?.prompt.move?.name).toBeTruthy());
    expect(shown.props!.today.isDueNow).toBe(true);
    const move = shown.props!.prompt.move!;
    const dayBefore = shown.props!.appState.day!;

    await act(() => shown.props!.prompt.complete('done'));

    await waitFor(() => expect(screen.getByRole('status').textContent).toBe('Nice one. Movement logged.'));
    const logged = repository.stored.activities;
    expect(logged).toHaveLength(1);
    expect(logged[0]).toMatchObject({ exerciseId: move.id, name: move.name, amount: move.amount, unit: move.unit, status: 'done', note: '' });
    expect(repository.stored.day!.nextDueActiveMs).toBeGreaterThan(dayBefore.nextDueActiveMs);
    expect(shown.props!.today.isDueNow).toBe(false);
    expect(shown.props!.prompt.move).toBeNull();
    expect(shown.props!.appState.activities).toHaveLength(1);
  });

  it('says so when a move is skipped', async () => {
    const { repository } = await shellWith(dueState());
    await waitFor(() => expect(shown.props?.prompt.move).toBeTruthy());
    await act(() => shown.props!.prompt.complete('skipped'));
    await waitFor(() => expect(screen.getByRole('status').textContent).toBe('Skipped. Another nudge next time.'));
    expect(repository.stored.activities[0].status).toBe('skipped');
  });

  it('writes nothing and says nothing when the day’s reminders belong to another device', async () => {
    const { repository } = await shellWith(dueState('another-device'));
    expect(shown.props!.today.holdsReminders).toBe(false);
    expect(shown.props!.today.isDueNow).toBe(false);
    await act(() => shown.props!.prompt.complete('done'));
    expect(repository.stored.activities).toHaveLength(0);
    expect(screen.getByRole('status').textContent).toBe('');
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('writes nothing without a day', async () => {
    const { repository } = await shellWith(defaultAppState());
    await act(() => shown.props!.prompt.complete('done'));
    expect(repository.stored.activities).toHaveLength(0);
    expect(screen.getByRole('status').textContent).toBe('');
  });
});

describe('the reminder planner’s fresh look at the day', () => {
  it('takes the fresh day into the state, and refuses once the account has changed', async () => {
    const { repository, services, cloud } = await shellWith(dueState());
    const refresh = services.refreshes.at(-1)!;
    repository.stored.preferences = { ...repository.stored.preferences, intervalMinutes: 25 };
    const fresh = await act(() => refresh());
    expect(fresh.preferences.intervalMinutes).toBe(25);
    expect(shown.props!.appState.preferences.intervalMinutes).toBe(25);

    act(() => cloud.restore(null));
    await expect(refresh()).rejects.toThrow('The account changed.');
    await expect(services.refreshes[0]!()).rejects.toThrow('Sign in to check your day.');
  });
});

describe('a change of account', () => {
  it('closes every dialog and drops the import preview, so nothing opened for one account reaches the next', async () => {
    const { cloud } = await shellWith(dueState());
    const [move] = shown.props!.appState.exercises;
    const activity = { id: 'a-1', exerciseId: null, name: 'Walk', amount: 5, unit: 'minutes', at: new Date().toISOString(), status: 'done' as const, note: '' };
    const preview = { person: { id: 'p', email: 'sam@example.com', name: 'Sam' }, exercises: [move], activities: [activity], duplicates: 0 };
    act(() => {
      shown.dialogs!.dayAction.open('end');
      shown.dialogs!.move.open(move);
      shown.dialogs!.activity.open(activity);
      shown.dialogs!.importReview.open(preview);
    });
    expect(document.querySelectorAll('dialog')).toHaveLength(3);

    cloud.repositoryFor('uid-alex', () => new InMemoryRepository('uid-alex', dueState()));
    act(() => cloud.restore({ id: 'uid-alex', email: 'alex@example.com' }));
    await waitFor(() => expect(document.querySelector('.account-name')?.textContent).toBe('alex@example.com'));
    const open = shown.dialogs!;
    const [dayAction, editingMove, editingActivity, importPreview] = [open.dayAction, open.move, open.activity, open.importReview].map(
      (dialog) => dialog.value,
    );
    expect({ dayAction, editingMove, editingActivity, importPreview }).toEqual({
      dayAction: null,
      editingMove: null,
      editingActivity: null,
      importPreview: null,
    });
    expect(document.querySelectorAll('dialog')).toHaveLength(0);
  });
});
