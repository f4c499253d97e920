// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost } from '../reminders/testing/fakeHost';
import { isDesktop, isPhone } from './platformDetection';
import { FakeSpeech, FakeUtterance } from './testing/fakeSpeech';
import { configureVoice, prepareVoice, previewVoice, speakInBrowser, stopVoice } from './voice';

const shared = vi.hoisted(() => ({ host: undefined as unknown as import('../reminders/testing/fakeHost').FakeHost }));
vi.mock('./hostChannel', () => ({
  hostChannel: async () => shared.host,
  invokeHost: (cmd: string, args?: Record<string, unknown>) => shared.host.invoke(cmd, args),
}));

type Globals = { hostBridge?: unknown; Capacitor?: unknown };
const globals = window as unknown as Globals;

function fakePhone(platform: string) {
  const plugin = {
    prepare: vi.fn(async () => ({ channelId: 'voice-1', sound: 'voice-1.wav' })),
    preview: vi.fn(async () => undefined),
    stop: vi.fn(async () => undefined),
    configure: vi.fn(async () => undefined),
  };
  globals.Capacitor = { getPlatform: () => platform, Plugins: { ReminderVoice: plugin } };
  return plugin;
}

beforeEach(() => {
  shared.host = new FakeHost();
  delete globals.hostBridge;
  delete globals.Capacitor;
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('platform tests', () => {
  it.each([
    ['a plain browser', {}, false, false],
    ['the desktop web view', { hostBridge: {} }, true, false],
    ['the desktop web view with a web-only phone bridge', { hostBridge: {}, Capacitor: { getPlatform: (): string => 'web' } }, true, false],
    ['an Android phone', { Capacitor: { getPlatform: (): string => 'android' } }, false, true],
    ['an iPhone', { Capacitor: { getPlatform: (): string => 'ios' } }, false, true],
  ])('in %s', (_label, setting: Globals, desktop, phone) => {
    Object.assign(globals, setting);
    expect(isDesktop()).toBe(desktop);
    expect(isPhone()).toBe(phone);
  });
});

describe('voice adapters on the desktop', () => {
  beforeEach(() => {
    globals.hostBridge = {};
  });

  it('prepare, preview and stop through the host commands; configure does nothing', async () => {
    const host = shared.host;
    expect(await prepareVoice('Hello there.')).toEqual({ voiceFile: [...host.preparedVoices][0] });
    await previewVoice('Hello again.');
    await stopVoice();
    await configureVoice();
    expect(host.calls.map((c) => [c.cmd, c.args])).toEqual([
      ['prepare_reminder_voice', { text: 'Hello there.' }],
      ['prepare_reminder_voice', { text: 'Hello again.' }],
      ['preview_reminder_voice', { fileName: [...host.preparedVoices][1] }],
      ['stop_reminder_voice', {}],
    ]);
  });

  it('passes the host text through and calls nothing further for a blank preview', async () => {
    await expect(previewVoice('   ')).rejects.toThrow('Keep spoken reminders to 400 characters or fewer.');
    expect(shared.host.calls.map((c) => c.cmd)).toEqual(['prepare_reminder_voice']);
  });
});

describe('voice adapters on a phone', () => {
  it('call the ReminderVoice plugin and configure only on Android', async () => {
    const android = fakePhone('android');
    expect(await prepareVoice('Move.')).toEqual({ channelId: 'voice-1', sound: 'voice-1.wav' });
    await previewVoice('Move.');
    await stopVoice();
    await configureVoice();
    expect(android.prepare).toHaveBeenCalledWith({ text: 'Move.' });
    expect(android.preview).toHaveBeenCalledWith({ text: 'Move.' });
    expect(android.stop).toHaveBeenCalledOnce();
    expect(android.configure).toHaveBeenCalledOnce();

    const iphone = fakePhone('ios');
    await configureVoice();
    expect(iphone.configure).not.toHaveBeenCalled();
    expect(shared.host.calls).toEqual([]);
  });
});

describe('speech in the browser', () => {
  let speech: FakeSpeech;

  beforeEach(() => {
    vi.useFakeTimers();
    speech = new FakeSpeech();
    vi.stubGlobal('speechSynthesis', speech);
    vi.stubGlobal('SpeechSynthesisUtterance', FakeUtterance);
  });

  it('is refused where the browser offers no speech', async () => {
    vi.stubGlobal('speechSynthesis', undefined);
    await expect(prepareVoice('x')).rejects.toThrow('This browser does not support spoken reminders.');
    await expect(speakInBrowser('x')).rejects.toThrow('This browser does not support spoken reminders.');
    await expect(stopVoice()).resolves.toBeUndefined();
  });

  it('prepares nothing where speech exists: it speaks at delivery', async () => {
    expect(await prepareVoice('x')).toEqual({});
  });

  it('waits 2,000 ms for voices that never announce themselves, then looks once more', async () => {
    const spoken = speakInBrowser('Stand up.');
    await vi.advanceTimersByTimeAsync(1_999);
    expect(speech.spoken).toEqual([]);
    speech.voices = [{ name: 'en', lang: 'en-GB', localService: true }];
    await vi.advanceTimersByTimeAsync(1);
    expect(speech.spoken.map((u) => u.text)).toEqual(['Stand up.']);
    speech.finish();
    await expect(spoken).resolves.toBeUndefined();
  });

  it('starts as soon as the voices arrive', async () => {
    const spoken = speakInBrowser('Stand up.');
    speech.loadVoices([{ name: 'en', lang: 'EN-us', localService: true }]);
    await vi.advanceTimersByTimeAsync(0);
    expect(speech.spoken[0].voice?.name).toBe('en');
    expect(speech.spoken[0].lang).toBe('EN-us');
    speech.finish();
    await spoken;
  });

  it('speaks with a local German voice rather than an English network voice', async () => {
    speech.voices = [
      { name: 'cloud-en', lang: 'en-US', localService: false },
      { name: 'local-de', lang: 'de-DE', localService: true },
    ];
    const spoken = speakInBrowser('Los.');
    await vi.advanceTimersByTimeAsync(0);
    expect(speech.spoken[0].voice?.name).toBe('local-de');
    speech.finish();
    await spoken;
  });

  it('fails without a local voice', async () => {
    speech.voices = [{ name: 'cloud-en', lang: 'en-US', localService: false }];
    await expect(speakInBrowser('x')).rejects.toThrow(
      'No device voice is available. Install a system speech voice or use the Linux app.',
    );
  });

  it('gives up after 35,000 ms and cancels the speech', async () => {
    speech.voices = [{ name: 'en', lang: 'en', localService: true }];
    const spoken = speakInBrowser('A long line.');
    const outcome = expect(spoken).rejects.toThrow('Voice playback timed out. Check your browser audio settings.');
    await vi.advanceTimersByTimeAsync(35_000);
    await outcome;
    expect(speech.cancelCount).toBe(2);
  });

  it('ends normally when cut off by a stop, and fails on other errors', async () => {
    speech.voices = [{ name: 'en', lang: 'en', localService: true }];
    const cut = speakInBrowser('One.');
    await vi.advanceTimersByTimeAsync(0);
    await stopVoice();
    await expect(cut).resolves.toBeUndefined();

    const broken = speakInBrowser('Two.');
    await vi.advanceTimersByTimeAsync(0);
    speech.fail('audio-hardware');
    await expect(broken).rejects.toThrow('The browser could not play speech. Try Preview voice and check your audio settings.');
  });
});
