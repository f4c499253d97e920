// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AppState } from '../domain/records';
import { FakeHost } from './testing/fakeHost';
import { at, collectReminderErrors, stateWith, workingDay } from './testing/reminderFixtures';

const shared = vi.hoisted(() => ({ host: undefined as unknown as import('./testing/fakeHost').FakeHost }));

vi.mock('../platform/hostChannel', () => ({
  hostChannel: async () => shared.host,
  invokeHost: (cmd: string, args?: Record<string, unknown>) => shared.host.invoke(cmd, args),
}));

type Planner = typeof import('./index');
let planner: Planner;
let deviceId: string;
let host: FakeHost;
let errors: string[];

const deliveryPrefix = 'The reminder could not be delivered. Reopen Today to review it. ';

/** A fresh page: new module state, same local storage. */
async function loadPage(): Promise<void> {
  vi.resetModules();
  planner = await import('./index');
  deviceId = (await import('../platform/deviceId')).deviceId;
}

const settle = () => vi.advanceTimersByTimeAsync(0);

function scheduled() {
  return host.commands('schedule_reminder').filter((c) => c.args.dueMs !== null);
}

function workingState(overrides: Parameters<typeof stateWith>[1] = {}, day = workingDay(deviceId)): AppState {
  return stateWith(day, overrides);
}

beforeEach(async () => {
  vi.useFakeTimers({ now: at('2024-03-01T08:30:00.000Z'), toFake: ['setTimeout', 'clearTimeout', 'Date'] });
  localStorage.clear();
  (window as { hostBridge?: unknown }).hostBridge = {};
  host = new FakeHost();
  shared.host = host;
  errors = collectReminderErrors();
  await loadPage();
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('scheduling on the desktop', () => {
  it('schedules the default phrase for a stored custom text that is not a text, and never throws', async () => {
    const state = workingState({ reminderPhrase: 'custom', customReminder: 42 as unknown as string });
    let sync: Promise<void> | undefined;
    expect(() => (sync = planner.syncReminder(state))).not.toThrow();
    await sync;
    expect(scheduled().at(-1)?.args.title).toBe('Kinetta. The chair can wait.');
  });

  it('follows the page-load sequence: cancel everything, then schedule once with a fresh token', async () => {
    await planner.syncReminder(null);
    expect(host.calls).toEqual([
      { cmd: 'schedule_reminder', args: { dueMs: null, title: '', body: '', sound: false, voiceFile: null } },
      { cmd: 'stop_reminder_voice', args: {} },
    ]);

    host.calls.length = 0;
    const state = workingState({ speakReminder: true });
    const move = planner.plannedExercise(state)!;
    await planner.syncReminder(state);
    const spoken = `Kinetta. The chair can wait. Time for ${move.amount} ${move.unit === 'reps' ? move.name : `${move.unit} of ${move.name}`}.`;
    expect(host.calls.map((c) => c.cmd)).toEqual([
      'schedule_reminder',
      'stop_reminder_voice',
      'prepare_reminder_voice',
      'schedule_reminder',
    ]);
    expect(host.calls[2].args).toEqual({ text: spoken });
    const { confirmation, ...rest } = host.calls[3].args;
    expect(rest).toEqual({
      dueMs: at('2024-03-01T09:00:00.000Z'),
      title: 'Kinetta. The chair can wait.',
      body: spoken.slice('Kinetta. The chair can wait. '.length),
      sound: true,
      voiceFile: [...host.preparedVoices][0],
    });
    expect(confirmation).toMatch(/^[0-9a-f-]{36}$/);
    expect(planner.readPlannedReminder()).toEqual({
      round: '00000000-0000-4000-8000-000000000001:3600000',
      due: at('2024-03-01T09:00:00.000Z'),
      exercise: move,
      selectionKey: planner.selectionKeyOf(state),
      native: false,
      delivered: false,
    });
    expect(host.listenerCount).toBe(1);
  });

  it('schedules the same state once, sharing the work in flight', async () => {
    const state = workingState();
    const first = planner.syncReminder(state);
    const second = planner.syncReminder(structuredClone(state));
    expect(second).toBe(first);
    await first;
    await planner.syncReminder(state);
    vi.advanceTimersByTime(60_000);
    await planner.syncReminder(structuredClone(state));
    expect(scheduled()).toHaveLength(1);
  });

  it('lets a newer call supersede an older one: the host holds only the newer reminder', async () => {
    const older = planner.syncReminder(workingState());
    const newer = planner.syncReminder(workingState({ sound: false }));
    await Promise.all([older, newer]);
    expect(scheduled()).toHaveLength(1);
    expect(host.pending?.sound).toBe(false);
    expect(host.listenerCount).toBe(1);
  });

  it('keeps working without the Web Locks API, and holds a lock while a reminder is pending when it exists', async () => {
    await planner.syncReminder(workingState());
    expect(host.pending).not.toBeNull();

    const held: string[] = [];
    const released: string[] = [];
    vi.stubGlobal('navigator', {
      locks: {
        request: (name: string, _options: unknown, callback: () => Promise<void>) => {
          held.push(name);
          return callback().then(() => released.push(name));
        },
      },
    });
    await loadPage();
    await planner.syncReminder(workingState({ sound: false }));
    expect(held).toHaveLength(1);
    expect(held[0]).toMatch(/^kinetta-reminder-[0-9a-f-]{36}$/);
    expect(released).toEqual([]);
    await vi.advanceTimersByTimeAsync(30 * 60_000);
    expect(host.notifications).toHaveLength(1);
    expect(released).toEqual(held);
  });

  it('reports a refused schedule as the host text and stores nothing', async () => {
    host.failOnce('schedule_reminder', 'Reminder state unavailable', (args) => args.dueMs !== null);
    await expect(planner.syncReminder(workingState())).rejects.toThrow('Reminder state unavailable');
    expect(planner.readPlannedReminder()).toBeNull();
    await planner.syncReminder(workingState());
    expect(scheduled()).toHaveLength(2);
  });

  it('fails with the host text when the first cancellation fails, and schedules and stores nothing', async () => {
    host.failOnce('schedule_reminder', 'Reminder state unavailable', (args) => args.dueMs === null);
    await expect(planner.syncReminder(workingState())).rejects.toThrow('Reminder state unavailable');
    expect(scheduled()).toEqual([]);
    expect(host.pending).toBeNull();
    expect(planner.readPlannedReminder()).toBeNull();
    expect(host.listenerCount).toBe(0);

    await planner.syncReminder(workingState());
    expect(scheduled()).toHaveLength(1);
  });

  it('fails when the Web Lock cannot be taken, and schedules nothing', async () => {
    vi.stubGlobal('navigator', { locks: { request: () => Promise.reject(new Error('Lock request refused')) } });
    await loadPage();
    await expect(planner.syncReminder(workingState())).rejects.toThrow('Lock request refused');
    expect(scheduled()).toEqual([]);
  });

  it('releases the Web Lock of a pending reminder at the next cancellation', async () => {
    const released: string[] = [];
    vi.stubGlobal('navigator', {
      locks: { request: (name: string, _o: unknown, callback: () => Promise<void>) => callback().then(() => released.push(name)) },
    });
    await loadPage();
    await planner.syncReminder(workingState());
    expect(released).toEqual([]);
    await planner.syncReminder(null);
    await settle();
    expect(released).toHaveLength(1);
    expect(host.listenerCount).toBe(0);
  });

  it.each([
    ['the user’s own text', { reminderPhrase: 'custom', customReminder: 'Up you get.' }, 'Up you get.'],
    ['a stock phrase chosen after the own text was saved', { reminderPhrase: 'desk', customReminder: 'Up you get.' }, 'The desk will survive without you.'],
  ])('says %s in the notification and the voice', async (_, phrase, said) => {
    await planner.syncReminder(workingState({ ...phrase, speakReminder: true }));
    expect(scheduled().map((c) => c.args.title)).toEqual([said]);
    const spoken = String(host.commands('prepare_reminder_voice')[0].args.text);
    expect(spoken.slice(0, said.length + ' Time for'.length)).toBe(`${said} Time for`);
  });

  it.each([
    ['the host’s text', 'Linux could not prepare speech. Check that a system voice is installed.', 'Linux could not prepare speech. Check that a system voice is installed. The text reminder is still scheduled.'],
    ['no text at all', '', 'Voice preparation failed. The text reminder is still scheduled.'],
    ['only white space', '  ', 'Voice preparation failed. The text reminder is still scheduled.'],
  ])('still schedules the text reminder when voice preparation fails with %s, then reports both', async (_, hostText, reported) => {
    host.failOnce('prepare_reminder_voice', hostText);
    let failure: unknown;
    await planner.syncReminder(workingState({ speakReminder: true })).catch((error: unknown) => (failure = error));
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).message).toBe(reported);
    expect(scheduled()).toHaveLength(1);
    expect(scheduled()[0].args.voiceFile).toBeNull();
    await planner.syncReminder(workingState({ speakReminder: true }));
    expect(scheduled()).toHaveLength(1);
  });
});

describe('when nothing is due', () => {
  it.each([
    ['on a break', { status: 'break' as const, periods: [{ start: '2024-03-01T08:00:00.000Z', end: '2024-03-01T08:20:00.000Z' }] }],
    ['ended', { status: 'ended' as const, periods: [{ start: '2024-03-01T08:00:00.000Z', end: '2024-03-01T08:20:00.000Z' }] }],
    ['on another device', { reminderDevice: 'another-device' }],
  ])('a day %s cancels the host reminder and drops an undelivered record', async (_label, change) => {
    await planner.syncReminder(workingState());
    expect(host.pending).not.toBeNull();
    await planner.syncReminder(stateWith({ ...workingDay(deviceId), ...change }));
    expect(host.pending).toBeNull();
    expect(planner.readPlannedReminder()).toBeNull();
  });

  it('keeps a delivered record through a break, so the round is not reminded again', async () => {
    const state = workingState();
    await planner.syncReminder(state, async () => state);
    await vi.advanceTimersByTimeAsync(30 * 60_000);
    expect(host.notifications).toHaveLength(1);

    const onBreak = stateWith({ ...workingDay(deviceId), status: 'break', periods: [{ start: '2024-03-01T08:00:00.000Z', end: '2024-03-01T09:00:00.000Z' }] });
    await planner.syncReminder(onBreak);
    expect(planner.readPlannedReminder()?.delivered).toBe(true);

    vi.advanceTimersByTime(10 * 60_000);
    await loadPage();
    await planner.syncReminder(null);
    const resumed = workingDay(deviceId, {
      periods: [{ start: '2024-03-01T08:00:00.000Z', end: '2024-03-01T09:00:00.000Z' }, { start: '2024-03-01T09:10:00.000Z', end: null }],
    });
    await planner.syncReminder(stateWith(resumed));
    expect(scheduled()).toHaveLength(1);
    expect(host.pending).toBeNull();
  });
});

describe('delivery', () => {
  it('confirms an unchanged day: the notification is shown and the round stored as delivered', async () => {
    const state = workingState();
    const refresh = vi.fn(async () => structuredClone(state));
    await planner.syncReminder(state, refresh);
    await vi.advanceTimersByTimeAsync(30 * 60_000);
    expect(refresh).toHaveBeenCalledOnce();
    expect(host.commands('confirm_reminder').map((c) => c.args.allow)).toEqual([true]);
    expect(host.notifications).toEqual([
      { title: 'Kinetta. The chair can wait.', body: scheduled()[0].args.body, sound: 'Default', silent: false },
    ]);
    expect(planner.readPlannedReminder()?.delivered).toBe(true);
    expect(errors).toEqual([]);

    await planner.syncReminder(structuredClone(state), refresh);
    expect(scheduled()).toHaveLength(1);
  });

  it('plans and delivers the next round after an earlier round was delivered', async () => {
    const first = workingState();
    await planner.syncReminder(first, async () => structuredClone(first));
    await vi.advanceTimersByTimeAsync(30 * 60_000);
    expect(planner.readPlannedReminder()?.delivered).toBe(true);

    // Done at 09:05: the next round falls due an hour of work later.
    const next = workingState({}, workingDay(deviceId, { nextDueActiveMs: 2 * 3_600_000 + 5 * 60_000 }));
    vi.setSystemTime(at('2024-03-01T09:05:00.000Z'));
    await planner.syncReminder(next, async () => structuredClone(next));
    expect(scheduled().map((c) => c.args.dueMs)).toEqual([at('2024-03-01T09:00:00.000Z'), at('2024-03-01T10:05:00.000Z')]);
    expect(planner.readPlannedReminder()?.delivered).toBe(false);

    await vi.advanceTimersByTimeAsync(60 * 60_000);
    expect(host.notifications).toHaveLength(2);
    expect(planner.readPlannedReminder()).toMatchObject({ due: at('2024-03-01T10:05:00.000Z'), delivered: true });
    expect(errors).toEqual([]);
  });

  it('refuses and plans anew when another device finished the round before delivery, without an error', async () => {
    const state = workingState();
    const afterDone = workingState({}, workingDay(deviceId, { nextDueActiveMs: 2 * 3_600_000 }));
    await planner.syncReminder(state, async () => afterDone);
    await vi.advanceTimersByTimeAsync(30 * 60_000);
    expect(host.commands('confirm_reminder').map((c) => c.args.allow)).toEqual([false]);
    expect(host.notifications).toEqual([]);
    expect(scheduled().map((c) => c.args.dueMs)).toEqual([at('2024-03-01T09:00:00.000Z'), at('2024-03-01T10:00:00.000Z')]);
    expect(host.pending?.dueMs).toBe(at('2024-03-01T10:00:00.000Z'));
    expect(errors).toEqual([]);
  });

  it('refuses when the fresh look fails and reports it', async () => {
    await planner.syncReminder(workingState(), async () => {
      throw new Error('Failed to get document because the client is offline.');
    });
    await vi.advanceTimersByTimeAsync(30 * 60_000);
    expect(host.commands('confirm_reminder').map((c) => c.args.allow)).toEqual([false]);
    expect(host.notifications).toEqual([]);
    expect(errors).toEqual([`${deliveryPrefix}Failed to get document because the client is offline.`]);
  });

  it('reports a confirmation that came too late and schedules the round again at the next change', async () => {
    const state = workingState();
    const slowRefresh = () => new Promise<AppState>((resolve) => setTimeout(() => resolve(structuredClone(state)), 61_000));
    await planner.syncReminder(state, slowRefresh);
    await vi.advanceTimersByTimeAsync(30 * 60_000 + 61_000);
    expect(host.notifications).toEqual([]);
    expect(errors).toEqual([`${deliveryPrefix}Linux reminder confirmation expired or was cancelled before delivery.`]);
    expect(planner.readPlannedReminder()?.delivered).toBe(false);

    await planner.syncReminder(structuredClone(state), async () => structuredClone(state));
    expect(scheduled()).toHaveLength(2);
    expect(scheduled()[1].args.confirmation).not.toBe(scheduled()[0].args.confirmation);
    await vi.advanceTimersByTimeAsync(0);
    expect(host.notifications).toHaveLength(1);
  });

  it('keeps a round undelivered when the notification cannot be shown, and schedules it again at the next change', async () => {
    const state = workingState();
    host.failOnce('confirm_reminder', 'The notification service is not running', (args) => args.allow === true);
    await planner.syncReminder(state, async () => structuredClone(state));
    await vi.advanceTimersByTimeAsync(30 * 60_000);
    const token = scheduled()[0].args.confirmation;
    expect(host.commands('confirm_reminder').map((c) => c.args)).toEqual([
      { confirmation: token, allow: true },
      { confirmation: token, allow: false },
    ]);
    expect(host.notifications).toEqual([]);
    expect(errors).toEqual([`${deliveryPrefix}The notification service is not running`]);
    expect(planner.readPlannedReminder()?.delivered).toBe(false);

    await planner.syncReminder(structuredClone(state), async () => structuredClone(state));
    expect(scheduled()).toHaveLength(2);
    expect(scheduled()[1].args.confirmation).not.toBe(token);
    await settle();
    expect(host.notifications).toHaveLength(1);
    expect(planner.readPlannedReminder()?.delivered).toBe(true);
  });

  it('does not confirm the old reminder when the state changes while the refresh at delivery is pending', async () => {
    const state = workingState();
    let answerRefresh!: (fresh: AppState) => void;
    const pendingRefresh = () => new Promise<AppState>((resolve) => (answerRefresh = resolve));
    await planner.syncReminder(state, pendingRefresh);
    const oldToken = scheduled()[0].args.confirmation;
    await vi.advanceTimersByTimeAsync(30 * 60_000);

    const later = workingState({}, workingDay(deviceId, { nextDueActiveMs: 2 * 3_600_000 }));
    await planner.syncReminder(later, async () => structuredClone(later));
    const newToken = scheduled()[1].args.confirmation;
    // The old refresh answers last, with the day as it was when the reminder fell due.
    answerRefresh(structuredClone(state));
    await settle();

    expect(host.commands('confirm_reminder').map((c) => c.args)).toEqual([{ confirmation: oldToken, allow: false }]);
    expect(host.notifications).toEqual([]);
    expect(host.pending).toEqual(expect.objectContaining({ confirmation: newToken, dueMs: at('2024-03-01T10:00:00.000Z') }));
    expect(errors).toEqual([]);
  });

  it('ignores an event with another token', async () => {
    await planner.syncReminder(workingState(), async () => {
      throw new Error('must not be asked');
    });
    host.emit('knt-reminder-due', 'another-token');
    await settle();
    expect(host.commands('confirm_reminder')).toEqual([]);
    expect(errors).toEqual([]);
  });

  it('ignores the event of a reminder that a newer plan replaced', async () => {
    const state = workingState();
    await planner.syncReminder(state, async () => state);
    const oldToken = scheduled()[0].args.confirmation;
    await planner.syncReminder(workingState({ sound: false }), async () => state);
    host.emit('knt-reminder-due', oldToken);
    await settle();
    expect(host.commands('confirm_reminder')).toEqual([]);
  });

  it('delivers a round whose due time has passed once, even when the event overtakes the schedule answer', async () => {
    vi.setSystemTime(at('2024-03-01T09:05:00.000Z'));
    host.answerDelays.set('schedule_reminder', 50);
    const state = workingState();
    const planning = planner.syncReminder(state, async () => structuredClone(state));
    await vi.advanceTimersByTimeAsync(1_000);
    await planning;
    expect(host.notifications).toHaveLength(1);
    expect(planner.readPlannedReminder()?.delivered).toBe(true);
    host.answerDelays.clear();
    await loadPage();
    await planner.syncReminder(structuredClone(state));
    expect(scheduled()).toHaveLength(1);
  });

  it('counts a round as delivered when only its voice failed to play, and reports the failure', async () => {
    host.voicePlaybackFails = true;
    const state = workingState({ speakReminder: true });
    await planner.syncReminder(state, async () => structuredClone(state));
    await vi.advanceTimersByTimeAsync(30 * 60_000);
    expect(host.notifications).toEqual([expect.objectContaining({ sound: null, silent: true })]);
    expect(errors).toEqual([`${deliveryPrefix}Linux could not play the reminder audio.`]);
    expect(planner.readPlannedReminder()?.delivered).toBe(true);
    await planner.syncReminder(structuredClone(state));
    expect(scheduled()).toHaveLength(1);
  });
});

describe('the planned move', () => {
  it('follows the round while undelivered and stays frozen once delivered', async () => {
    const state = workingState();
    await planner.syncReminder(state);
    const planned = planner.plannedExercise(state)!;

    const disabled = { ...state, exercises: state.exercises.map((m) => (m.id === planned.id ? { ...m, enabled: false } : m)) };
    expect(planner.plannedExercise(disabled)?.id).not.toBe(planned.id);

    localStorage.setItem(planner.plannedReminderStorageKey, JSON.stringify({ ...planner.readPlannedReminder(), delivered: true }));
    const renamed = { ...state, exercises: state.exercises.map((m) => (m.id === planned.id ? { ...m, name: 'Renamed' } : m)) };
    expect(planner.plannedExercise(renamed)).toEqual(planned);
  });

  it.each(['not json', '42', 'null', '[]'])('treats a stored record %j as none', (text) => {
    localStorage.setItem(planner.plannedReminderStorageKey, text);
    expect(planner.readPlannedReminder()).toBeNull();
  });
});
