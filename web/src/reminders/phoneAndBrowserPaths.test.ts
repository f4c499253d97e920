// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AppState } from '../domain/records';
import { FakeSpeech, FakeUtterance } from '../platform/testing/fakeSpeech';
import { at, collectReminderErrors, stateWith, workingDay } from './testing/reminderFixtures';

vi.mock('../platform/hostChannel', () => ({
  hostChannel: async () => {
    throw new Error('the host is not reached outside the desktop');
  },
  invokeHost: async () => {
    throw new Error('the host is not reached outside the desktop');
  },
}));

type Globals = { hostBridge?: unknown; Capacitor?: unknown };
const globals = window as unknown as Globals;

let planner: typeof import('./index');
let deviceId: string;
let errors: string[];

beforeEach(async () => {
  vi.useFakeTimers({ now: at('2024-03-01T08:30:00.000Z'), toFake: ['setTimeout', 'clearTimeout', 'Date'] });
  localStorage.clear();
  delete globals.hostBridge;
  delete globals.Capacitor;
  errors = collectReminderErrors();
  vi.resetModules();
  planner = await import('./index');
  deviceId = (await import('../platform/deviceId')).deviceId;
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const working = (preferences: Parameters<typeof stateWith>[1] = {}, overrides = {}): AppState =>
  stateWith(workingDay(deviceId, overrides), preferences);

describe('the phone path', () => {
  function fakePhone(platform: 'android' | 'ios', display = 'granted') {
    const notifications = {
      requestPermissions: vi.fn(async () => ({ display })),
      checkPermissions: vi.fn(async () => ({ display })),
      schedule: vi.fn(async (_options: unknown) => undefined),
      cancel: vi.fn(async (_options: unknown) => undefined),
    };
    const voice = {
      prepare: vi.fn(async () => ({ channelId: 'voice-abc', sound: 'voice_abc.wav' })),
      preview: vi.fn(async () => undefined),
      stop: vi.fn(async () => undefined),
      configure: vi.fn(async () => undefined),
    };
    globals.Capacitor = { getPlatform: () => platform, Plugins: { LocalNotifications: notifications, ReminderVoice: voice } };
    return { notifications, voice };
  }

  it('schedules nothing and stores nothing without permission, and does not fail', async () => {
    const { notifications } = fakePhone('android', 'denied');
    await planner.syncReminder(working());
    expect(notifications.schedule).not.toHaveBeenCalled();
    expect(planner.readPlannedReminder()).toBeNull();
  });

  it.each([
    ['sound', { sound: true }, 'movement-sound', 'default'],
    ['quiet', { sound: false }, 'movement-quiet-v2', undefined],
    ['spoken', { sound: true, speakReminder: true }, 'voice-abc', 'voice_abc.wav'],
  ])('hands a %s reminder to the notification service', async (_label, preferences, channelId, sound) => {
    const { notifications, voice } = fakePhone('android');
    await planner.syncReminder(working(preferences));
    expect(notifications.cancel).toHaveBeenCalledWith({ notifications: [{ id: 1 }] });
    expect(voice.configure).toHaveBeenCalled();
    const [notification] = (notifications.schedule.mock.calls[0][0] as { notifications: Record<string, unknown>[] }).notifications;
    expect(notification).toEqual({
      id: 1,
      title: 'Kinetta. The chair can wait.',
      body: expect.stringMatching(/^Time for /),
      channelId,
      ...(sound === undefined ? {} : { sound }),
      schedule: { at: new Date(at('2024-03-01T09:00:00.000Z')), allowWhileIdle: true },
    });
    expect(planner.readPlannedReminder()).toMatchObject({ native: true, delivered: false });
  });

  it('never sets the notification earlier than 1,000 ms from now, and counts it delivered once due', async () => {
    const { notifications } = fakePhone('ios');
    const overdue = working({}, { nextDueActiveMs: 10 * 60_000 });
    await planner.syncReminder(overdue);
    const [notification] = (notifications.schedule.mock.calls[0][0] as { notifications: { schedule: { at: Date } }[] }).notifications;
    expect(notification.schedule.at.getTime()).toBe(Date.now() + 1_000);
    expect(planner.isPlannedDelivered(planner.readPlannedReminder())).toBe(true);
  });

  it('labels the platform and asks the plugin for permission', async () => {
    fakePhone('ios');
    expect(planner.platformLabel()).toBe('iPhone');
    expect(await planner.requestNotificationPermission()).toBe(true);
    fakePhone('android', 'denied');
    expect(planner.platformLabel()).toBe('Android');
    expect(await planner.requestNotificationPermission()).toBe(false);
  });
});

describe('the browser path', () => {
  let shown: { title: string; options: NotificationOptions }[];
  let permission: NotificationPermission;

  beforeEach(() => {
    shown = [];
    permission = 'granted';
    class FakeNotification {
      static get permission() {
        return permission;
      }
      static requestPermission = vi.fn(async () => permission);
      constructor(title: string, options: NotificationOptions) {
        shown.push({ title, options });
      }
    }
    vi.stubGlobal('Notification', FakeNotification);
  });

  it('shows a web notification when the timer runs out on an unchanged day', async () => {
    const state = working();
    await planner.syncReminder(state, async () => structuredClone(state));
    await vi.advanceTimersByTimeAsync(30 * 60_000 - 1);
    expect(shown).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(shown).toEqual([
      { title: 'Kinetta. The chair can wait.', options: { body: expect.stringMatching(/^Time for /), tag: 'kinetta', silent: false } },
    ]);
    expect(planner.readPlannedReminder()?.delivered).toBe(true);
  });

  it('stores the delivery but shows nothing without permission', async () => {
    permission = 'default';
    await planner.syncReminder(working());
    await vi.advanceTimersByTimeAsync(30 * 60_000);
    expect(shown).toEqual([]);
    expect(planner.readPlannedReminder()?.delivered).toBe(true);
  });

  it('speaks the line with a silent notification, and reports a speech failure alone', async () => {
    const speech = new FakeSpeech();
    vi.stubGlobal('speechSynthesis', speech);
    vi.stubGlobal('SpeechSynthesisUtterance', FakeUtterance);
    await planner.syncReminder(working({ speakReminder: true }));
    await vi.advanceTimersByTimeAsync(30 * 60_000 + 2_000);
    expect(shown[0].options.silent).toBe(true);
    expect(errors).toEqual(['No device voice is available. Install a system speech voice or use the Linux app.']);
    expect(planner.readPlannedReminder()?.delivered).toBe(true);
  });

  it('drops the timer when the day goes on a break', async () => {
    await planner.syncReminder(working());
    await planner.syncReminder(stateWith({ ...workingDay(deviceId), status: 'break', periods: [{ start: '2024-03-01T08:00:00.000Z', end: '2024-03-01T08:30:00.000Z' }] }));
    await vi.advanceTimersByTimeAsync(60 * 60_000);
    expect(shown).toEqual([]);
    expect(planner.readPlannedReminder()).toBeNull();
  });

  it('labels the platform and asks the page for permission', async () => {
    expect(planner.platformLabel()).toBe('this browser');
    expect(await planner.requestNotificationPermission()).toBe(true);
    vi.stubGlobal('Notification', undefined);
    expect(await planner.requestNotificationPermission()).toBe(false);
    globals.hostBridge = {};
    expect(planner.platformLabel()).toBe('Linux');
    expect(await planner.requestNotificationPermission()).toBe(true);
  });
});
