// @vitest-environment jsdom
import { act, cleanup, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { catalogueCopy } from '../domain/catalogue';
import type { AppState, Preferences } from '../domain/records';
import { plannedExercise } from '../reminders';
import { FakeHost } from '../reminders/testing/fakeHost';
import { openSignedIn, stateWith, textOf } from '../app/testing/signedIn';

const shared = vi.hoisted(() => ({ host: undefined as unknown as import('../reminders/testing/fakeHost').FakeHost }));
vi.mock('../platform/hostChannel', () => ({
  hostChannel: async () => shared.host,
  invokeHost: (cmd: string, args?: Record<string, unknown>) => shared.host.invoke(cmd, args),
}));

type Globals = { hostBridge?: unknown };
const globals = window as unknown as Globals;

beforeEach(() => {
  shared.host = new FakeHost();
  globals.hostBridge = {};
  localStorage.clear();
});
afterEach(() => {
  cleanup();
  delete globals.hostBridge;
  vi.unstubAllGlobals();
});

const savedText = 'Preferences saved. Changing the interval starts a fresh countdown now; breaks keep it paused.';
const speechFailure = 'Linux could not prepare speech. Check that a system voice is installed.';

// The panels plan through the shell's services; here with the real planner, so
// the example names the move the round's reminder would.
const openSettings = (initial?: AppState) => openSignedIn('Settings', initial, { plannedExercise });

const rhythm = () => screen.getByRole('heading', { name: 'Your rhythm' }).closest('section') as HTMLElement;
const intervalField = () => within(rhythm()).getByRole('spinbutton') as HTMLInputElement;
const phraseList = () => within(rhythm()).getByRole('combobox', { name: 'Reminder phrase' }) as HTMLSelectElement;
const customField = () => within(rhythm()).queryByRole('textbox', { name: 'Your reminder text' }) as HTMLTextAreaElement | null;
const box = (name: string) => within(rhythm()).getByRole('checkbox', { name }) as HTMLInputElement;
const button = (name: string | RegExp) => screen.getByRole('button', { name });
const example = () => [...document.querySelectorAll('.reminder-preview p')].map((p) => p.textContent);
const isDisabled = (element: HTMLElement) =>
  element.getAttribute('aria-disabled') === 'true' || (element as HTMLButtonElement).disabled;
const statusLine = () => document.querySelector('.content > .message[role=status]')?.textContent ?? null;
const pageAlert = () => document.querySelector('.content > .message.error')?.textContent ?? null;
const panelAlert = () => within(rhythm()).queryByRole('alert')?.textContent ?? null;
const notSavedNote = () => rhythm().querySelector('[aria-live=polite]')?.textContent ?? null;

describe('the rhythm panel', () => {
  it('starts a new user at 60 minutes with the default phrase, sound on and speech off, and the round’s move', async () => {
    await openSettings();
    expect(intervalField().value).toBe('60');
    expect([intervalField().min, intervalField().max, intervalField().required]).toEqual(['5', '240', true]);
    expect(phraseList().value).toBe('chair-can-wait');
    expect(within(phraseList()).getAllByRole('option').map((o) => o.textContent).at(-1)).toBe('Write my own…');
    expect(within(phraseList()).getAllByRole('option')).toHaveLength(11);
    expect([box('Reminder sound').checked, box('Read the phrase and exercise aloud').checked]).toEqual([true, false]);
    expect(textOf('.reminder-preview .eyebrow')).toBe('EXAMPLE REMINDER');
    expect(example()).toEqual(['Kinetta. The chair can wait.', 'Time for 5 minutes of EXO cycle.']);
    expect(customField()).toBeNull();
  });

  it('names no move in the example when none is enabled', async () => {
    const exercises = catalogueCopy().map((move) => ({ ...move, enabled: false }));
    await openSettings(stateWith({ exercises }));
    expect(example()).toEqual(['Kinetta. The chair can wait.', 'Open Kinetta and enable a move for your reminders.']);
  });

  it('opens with an empty custom text when the stored one is not a text', async () => {
    await openSettings(stateWith({ preferences: { ...stateWith().preferences, reminderPhrase: 'custom', customReminder: 42 as unknown as string } }));
    expect(phraseList().value).toBe('custom');
    expect(customField()!.value).toBe('');
    expect(example()[0]).toBe('Kinetta. The chair can wait.');
  });

  it('asks for the custom text, counts it as typed and shows it trimmed in the example', async () => {
    const { user } = await openSettings();
    await user.selectOptions(phraseList(), 'custom');
    expect(customField()!.maxLength).toBe(120);
    expect(within(rhythm()).getByText(/characters\. We add/).textContent).toBe(
      '0/120 characters. We add the exercise and amount automatically.',
    );
    expect(example()[0]).toBe('Kinetta. The chair can wait.');
    expect(isDisabled(button('Preview voice'))).toBe(true);
    expect(isDisabled(button('Save preferences'))).toBe(true);

    await user.type(customField()!, '   ');
    expect(isDisabled(button('Save preferences'))).toBe(true);
    await user.type(customField()!, 'Up you get ');
    expect(within(rhythm()).getByText(/characters\. We add/).textContent).toMatch(/^14\/120 /);
    expect(example()).toEqual(['Up you get', 'Time for 5 minutes of EXO cycle.']);
    expect(isDisabled(button('Preview voice'))).toBe(false);
    expect(isDisabled(button('Save preferences'))).toBe(false);
  });

  it.each([
    ['an interval below 5', { interval: '4' }, 'Choose 5–240 minutes.'],
    ['an interval above 240', { interval: '241' }, 'Choose 5–240 minutes.'],
    ['an empty interval', { interval: '' }, 'Choose 5–240 minutes.'],
    ['a fractional interval', { interval: '30.5' }, 'Choose 5–240 minutes.'],
    ['a bad interval and a blank custom text', { interval: '4', custom: '   ' }, 'Choose 5–240 minutes.'],
    ['a blank custom text', { custom: '  ' }, 'Enter your reminder text.'],
    ['a custom text of 121 characters', { custom: 'x'.repeat(121) }, 'Keep your reminder text to 120 characters.'],
    ['a custom text of 121 characters with its blanks', { custom: ` ${'x'.repeat(119)} ` }, 'Keep your reminder text to 120 characters.'],
  ])('refuses %s with its sentence and writes nothing', async (_label, edit: { interval?: string; custom?: string }, sentence) => {
    const { user, repository } = await openSettings();
    const before = structuredClone(repository.stored.preferences);
    if (edit.interval !== undefined) fireEvent.change(intervalField(), { target: { value: edit.interval } });
    if (edit.custom !== undefined) {
      await user.selectOptions(phraseList(), 'custom');
      fireEvent.change(customField()!, { target: { value: edit.custom } });
    }
    // The form's own constraints stop these first; the checks behind them must hold too.
    fireEvent.submit(rhythm().querySelector('form')!);
    await waitFor(() => expect(pageAlert()).toBe(sentence));
    expect(repository.stored.preferences).toEqual(before);
    expect(statusLine()).toBeNull();
  });

  it('saves the edited preferences whole, trims the custom text and keeps it when a built-in phrase is chosen', async () => {
    const { user, repository } = await openSettings();
    const before = repository.stored.preferences;
    await user.clear(intervalField());
    await user.type(intervalField(), '30');
    await user.selectOptions(phraseList(), 'custom');
    await user.type(customField()!, '  Up you get  ');
    await user.click(box('Reminder sound'));
    await user.click(box('Read the phrase and exercise aloud'));
    await user.click(button('Save preferences'));

    await waitFor(() => expect(statusLine()).toBe(savedText));
    const expected: Preferences = {
      ...before,
      intervalMinutes: 30,
      reminderPhrase: 'custom',
      customReminder: 'Up you get',
      sound: false,
      speakReminder: true,
      onboarding: true,
    };
    expect(repository.stored.preferences).toEqual(expected);
    // The panel is made afresh from what was stored.
    expect(customField()!.value).toBe('Up you get');

    await user.selectOptions(phraseList(), 'gravity');
    await user.click(button('Save preferences'));
    await waitFor(() => expect(repository.stored.preferences.reminderPhrase).toBe('gravity'));
    expect(repository.stored.preferences.customReminder).toBe('Up you get');
    expect(phraseList().value).toBe('gravity');
  });

  it.each([
    ['follows them while the user has edited nothing', false, ['45', 'smug', false]],
    ['shows them in the fields the user left alone, keeping the one the user changed', true, ['45', 'desk', false]],
  ])('when other preferences arrive from the store, %s', async (_, edit, shown) => {
    const { user, repository, services } = await openSettings();
    if (edit) await user.selectOptions(phraseList(), 'desk');
    repository.stored.preferences = { ...repository.stored.preferences, intervalMinutes: 45, reminderPhrase: 'smug', sound: false };
    const syncs = services.syncs.length;
    await act(async () => void window.dispatchEvent(new Event('focus')));
    await waitFor(() => expect(services.syncs.length).toBeGreaterThan(syncs));
    expect([intervalField().value, phraseList().value, box('Reminder sound').checked]).toEqual(shown);
  });

  it.each([
    ['shows what the store holds when the user typed nothing since', null, '50'],
    ['keeps what the user typed since', '45', '45'],
  ])('after a failed save, the read that follows %s', async (_, typedAfter, shown) => {
    const { user, repository, services } = await openSettings();
    repository.save = async () => {
      throw new Error('Unable to reach your account. Check your connection and try again.');
    };
    repository.holdLoads();
    await user.clear(intervalField());
    await user.type(intervalField(), '40');
    await user.click(button('Save preferences'));
    await waitFor(() => expect(pageAlert()).toBe('Unable to reach your account. Check your connection and try again.'));
    await waitFor(() => expect(repository.heldLoadCount).toBe(1));

    // Another device saved meanwhile; the user goes on typing before the read answers.
    repository.stored.preferences = { ...repository.stored.preferences, intervalMinutes: 50 };
    if (typedAfter) {
      await user.clear(intervalField());
      await user.type(intervalField(), typedAfter);
    }
    const syncs = services.syncs.length;
    await act(async () => repository.releaseLoadAt(0));
    await waitFor(() => expect(services.syncs.length).toBeGreaterThan(syncs));
    expect(intervalField().value).toBe(shown);
  });

  it('refuses a field another device changed too, then shows it as stored and keeps the user’s other edit', async () => {
    const { user, repository } = await openSettings();
    await user.clear(intervalField());
    await user.type(intervalField(), '30');
    await user.selectOptions(phraseList(), 'desk');
    repository.stored.preferences = { ...repository.stored.preferences, intervalMinutes: 45, sound: false };

    await user.click(button('Save preferences'));
    await waitFor(() => expect(pageAlert()).toBe('Your preferences changed on another device. Reopen Settings before saving again.'));
    await waitFor(() => expect(intervalField().value).toBe('45'));
    expect([phraseList().value, box('Reminder sound').checked]).toEqual(['desk', false]);
    expect(repository.stored.preferences).toEqual({ ...stateWith().preferences, intervalMinutes: 45, sound: false });

    await user.click(button('Save preferences'));
    await waitFor(() => expect(statusLine()).toBe(savedText));
    expect(repository.stored.preferences).toMatchObject({ intervalMinutes: 45, sound: false, reminderPhrase: 'desk' });
  });

  it('keeps an interval typed while the save was under way, and stores it with the next save', async () => {
    const { user, repository } = await openSettings();
    await user.clear(intervalField());
    await user.type(intervalField(), '40');
    const release = repository.holdNextSave();
    await user.click(button('Save preferences'));
    await user.clear(intervalField());
    await user.type(intervalField(), '45');
    release();
    await waitFor(() => expect(statusLine()).toBe(savedText));
    expect([intervalField().value, repository.stored.preferences.intervalMinutes]).toEqual(['45', 40]);
    expect(notSavedNote()).toBe('');

    await user.click(button('Save preferences'));
    await waitFor(() => expect(repository.stored.preferences.intervalMinutes).toBe(45));
    expect([intervalField().value, pageAlert()]).toEqual(['45', null]);
  });

  it.each([
    ['saved', '40'],
    ['set back', '60'],
  ])('says a change a failed save did not store is not saved yet, after the account answers again, until it is %s', async (_, last) => {
    const { user, repository, services } = await openSettings();
    const save = repository.save.bind(repository);
    repository.save = async () => {
      throw new TypeError('Failed to fetch');
    };
    await user.clear(intervalField());
    await user.type(intervalField(), '40');
    expect(notSavedNote()).toBe('');
    repository.holdLoads();
    await user.click(button('Save preferences'));
    await waitFor(() => expect(pageAlert()).toBe('Unable to reach your account. Check your connection and try again.'));
    expect(notSavedNote()).toBe('Not saved yet.');

    // The network is back: the read that follows the failure answers, and the line goes.
    await waitFor(() => expect(repository.heldLoadCount).toBe(1));
    repository.save = save;
    const syncs = services.syncs.length;
    await act(async () => repository.releaseLoadAt(0));
    await waitFor(() => expect(services.syncs.length).toBeGreaterThan(syncs));
    expect([pageAlert(), intervalField().value, notSavedNote()]).toEqual([null, '40', 'Not saved yet.']);

    await user.clear(intervalField());
    await user.type(intervalField(), last);
    if (last !== '60') {
      // Typed again, it is still not saved.
      expect(notSavedNote()).toBe('Not saved yet.');
      await user.click(button('Save preferences'));
    }
    await waitFor(() => expect(notSavedNote()).toBe(''));
    expect(repository.stored.preferences.intervalMinutes).toBe(Number(last));
  });

  it('follows the store again once the edits are saved', async () => {
    const { user, repository, services } = await openSettings();
    await user.selectOptions(phraseList(), 'desk');
    await user.click(button('Save preferences'));
    await waitFor(() => expect(statusLine()).toBe(savedText));
    repository.stored.preferences = { ...repository.stored.preferences, reminderPhrase: 'smug' };
    const syncs = services.syncs.length;
    await act(async () => void window.dispatchEvent(new Event('focus')));
    await waitFor(() => expect(services.syncs.length).toBeGreaterThan(syncs));
    expect(phraseList().value).toBe('smug');
  });

  it('keeps unsaved edits when a reload brings the same preferences with their fields in another order', async () => {
    const { user, repository, services } = await openSettings(
      stateWith({ preferences: { ...stateWith().preferences, reminderPhrase: 'smug', customReminder: 'Up' } }),
    );
    await user.selectOptions(phraseList(), 'desk');
    const reversed = Object.fromEntries(Object.entries(repository.stored.preferences).reverse()) as Preferences;
    repository.stored.preferences = reversed;
    const syncs = services.syncs.length;
    await act(async () => void window.dispatchEvent(new Event('focus')));
    // The reload has reached the state once the reminder step has seen it.
    await waitFor(() => expect(services.syncs.length).toBeGreaterThan(syncs));
    expect(Object.keys(services.syncs.at(-1)!.preferences)).toEqual(Object.keys(reversed));
    expect(phraseList().value).toBe('desk');
  });
});

describe('the voice preview', () => {
  it('prepares and plays the example’s spoken line through the host, outside the one running action', async () => {
    const { user } = await openSettings();
    await user.selectOptions(phraseList(), 'gravity');
    shared.host.answerDelays.set('preview_reminder_voice', 50);
    await user.click(button('Preview voice'));

    expect(button('Playing…')).toBeTruthy();
    expect(isDisabled(button('Playing…'))).toBe(true);
    expect(textOf('.topbar .connection')).toContain('Your account');
    await waitFor(() => expect(button('Preview voice')).toBeTruthy());
    expect(shared.host.commands('prepare_reminder_voice').map((c) => c.args.text)).toEqual([
      'Give gravity something to work with. Time for 5 minutes of EXO cycle.',
    ]);
    expect(shared.host.commands('preview_reminder_voice')).toHaveLength(1);
    expect(panelAlert()).toBeNull();
  });

  it('shows the host’s failure under the button only, and clears it on the next try', async () => {
    const { user } = await openSettings();
    shared.host.failOnce('prepare_reminder_voice', speechFailure);
    await user.click(button('Preview voice'));
    await waitFor(() => expect(panelAlert()).toBe(speechFailure));
    expect(pageAlert()).toBeNull();

    await user.click(button('Preview voice'));
    await waitFor(() => expect(shared.host.commands('preview_reminder_voice')).toHaveLength(1));
    expect(panelAlert()).toBeNull();
  });

  it('says the preview is unavailable when the failure carries no text', async () => {
    const { user } = await openSettings();
    shared.host.failOnce('preview_reminder_voice', '');
    await user.click(button('Preview voice'));
    await waitFor(() => expect(panelAlert()).toBe('Voice preview is unavailable.'));
  });
});

describe('the reminders and clarity panels', () => {
  const remindersPanel = () => screen.getByRole('heading', { name: /^Reminders on / }).closest('section') as HTMLElement;

  it('names the desktop platform and re-plans the reminder when notifications are enabled', async () => {
    const { user, services } = await openSettings();
    expect(within(remindersPanel()).getByRole('heading').textContent).toBe('Reminders on Linux');
    expect(remindersPanel().querySelector('.muted')?.textContent).toBe(
      'Allow notifications in system settings. Battery-saving modes and Focus can delay or silence them.',
    );
    expect(remindersPanel().querySelector('.small.muted')?.textContent).toBe(
      'Your day refreshes when you open a page or return to the app. Linux and browser reminders check the shared day ' +
        'once when due. A phone notification already queued while its app is closed may still appear once after a remote ' +
        'change. An unanswered reminder stays due; forgotten days stop after 18 hours.',
    );
    const onScreen = services.syncs.at(-1);
    const before = services.syncs.length;
    await user.click(button('Enable notifications'));
    await waitFor(() => expect(statusLine()).toBe('Notifications are enabled on this device.'));
    // Planned again with the state on screen, before the state is read again after the action.
    expect(services.syncs.length).toBeGreaterThan(before);
    expect(services.syncs[before]).toBe(onScreen);
  });

  it('says so when notifications are refused', async () => {
    vi.stubGlobal('Notification', { requestPermission: async () => 'denied' });
    const { user, services } = await openSettings();
    const onScreen = services.syncs.at(-1);
    const before = services.syncs.length;
    await user.click(button('Enable notifications'));
    await waitFor(() =>
      expect(pageAlert()).toBe('Notifications are not allowed. You can enable them in your device or browser settings.'),
    );
    // Not planned again from the screen; only the store's fresh read after the failure may plan.
    expect(services.syncs.slice(before)).not.toContain(onScreen);
  });

  it('speaks of browser reminders in a plain browser', async () => {
    delete globals.hostBridge;
    await openSettings();
    expect(within(remindersPanel()).getByRole('heading').textContent).toBe('Reminders on this browser');
    expect(remindersPanel().querySelector('.muted')?.textContent).toBe(
      'Keep this tab open for browser reminders. Use Preview voice once to allow browser speech. ' +
        'Linux and mobile apps use native notifications.',
    );
  });

  it('signs out from the clarity panel after cancelling this device’s reminder', async () => {
    const { user, services } = await openSettings();
    const clarity = screen.getByRole('heading', { name: 'A little clarity' }).closest('section') as HTMLElement;
    expect(clarity.querySelector('.small.muted')?.textContent).toBe('Signed in as sam@example.com');
    await user.click(within(clarity).getByRole('button', { name: 'Sign out' }));
    await screen.findByRole('heading', { name: 'Hello, you.' });
    expect(services.syncs.at(-1)).toBeNull();
  });
});
