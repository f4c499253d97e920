// @vitest-environment jsdom
import { cleanup, fireEvent, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { toLocalInputValue } from '../app/formatters';
import { catalogueCopy } from '../domain/catalogue';
import type { Activity, Day, Exercise } from '../domain/records';
import { advanceClock, clockStart, stateOnClock, useFakeClockPerTest } from '../app/testing/fakeClock';
import { otherDevice, renderSignedIn, textOf, thisDevice } from '../app/testing/signedIn';

useFakeClockPerTest();

const minute = 60_000;
const iso = (ms: number) => new Date(ms).toISOString();
const dayStartedAt = clockStart - 30 * minute;
const staleSentence = 'Your day changed on another device. Reopen Today to review it before trying again.';

/** A day working for the last 30 minutes with `remainingMs` left to its next reminder. */
function workingDay(remainingMs: number, overrides: Partial<Day> = {}): Day {
  return {
    id: 'day-1',
    status: 'working',
    periods: [{ start: iso(dayStartedAt), end: null }],
    changedAt: iso(dayStartedAt),
    nextDueActiveMs: 30 * minute + remainingMs,
    reminderDevice: thisDevice,
    ...overrides,
  };
}

function pausedDay(status: 'break' | 'ended'): Day {
  const end = iso(clockStart - 10 * minute);
  return { ...workingDay(60 * minute), status, periods: [{ start: iso(dayStartedAt), end }], changedAt: end };
}

function move(id: string, name: string, enabled = true, extra: Partial<Exercise> = {}): Exercise {
  return { id, name, amount: 10, unit: 'reps', enabled, tip: `Tip for ${name}.`, ...extra };
}

function activity(id: string, at: number, status: Activity['status'] = 'done', name = 'Walk'): Activity {
  return { id, exerciseId: null, name, amount: 5, unit: 'minutes', at: iso(at), status, note: '' };
}

const dayButtons = () =>
  within(document.querySelector('.day-card .actions') as HTMLElement)
    .getAllByRole('button')
    .map((button) => button.textContent);
const figure = () => textOf('.countdown-ring strong');
const prompt = () => screen.queryByRole('region', { name: 'Time to move' });
const statusLine = () => document.querySelector('.content > .message[role=status]')?.textContent ?? null;
const pageAlert = () => document.querySelector('.content > .message.error')?.textContent ?? null;
const isDisabled = (element: HTMLElement) =>
  element.getAttribute('aria-disabled') === 'true' || (element as HTMLButtonElement).disabled;

describe('the day card', () => {
  it('greets a new user with the starting state, the suggestion, zero figures and the empty list', async () => {
    await renderSignedIn(stateOnClock());
    expect(textOf('.status-pill')).toBe('ON YOUR TERMS');
    expect(textOf('.day-card h2')).toBe('Ready when you are.');
    expect(dayButtons()).toEqual(['Start my day']);
    expect(figure()).toBe('Let’s go');
    expect(textOf('.countdown-ring span')).toBe('one small move at a time');
    expect(textOf('.countdown > .small')).toBe('Every 60 active minutes');
    expect(textOf('.onboarding h3')).toBe('Make this yours.');
    expect([...document.querySelectorAll('.stats article')].map((tile) => tile.textContent)).toEqual([
      'Moves today0little wins',
      'Active day time0h 0mbreaks excluded',
      'Your move list5ready to rotate',
    ]);
    expect(textOf('.empty-state h3')).toBe('Your first little win is waiting.');
    expect(prompt()).toBeNull();
  });

  it.each([
    ['working and due', workingDay(0), 'YOUR DAY IS UNDERWAY', 'You’re on the clock.', 'We’ll give you a nudge when it’s time to move.', 'Kinetta!', 'until your next move', ['Take a break', 'End my day']],
    ['working', workingDay(90_000), 'YOUR DAY IS UNDERWAY', 'You’re on the clock.', 'We’ll give you a nudge when it’s time to move.', '2 min', 'until your next move', ['Take a break', 'End my day']],
    ['on a break', pausedDay('break'), 'TAKE YOUR TIME', 'A proper little breather.', 'Your reminder is paused. Pick up right where you left off.', 'Paused', 'you’re on a break', ['End break', 'End my day']],
    ['ended', pausedDay('ended'), 'ON YOUR TERMS', 'Ready when you are.', 'Start your day to begin movement reminders. Breaks are always welcome.', 'Let’s go', 'one small move at a time', ['Start my day']],
  ] as const)('reads %s', async (_state, day, pill, heading, paragraph, figureText, caption, buttons) => {
    await renderSignedIn(stateOnClock({ day }));
    expect(textOf('.status-pill')).toBe(pill);
    expect(textOf('.day-card h2')).toBe(heading);
    expect(textOf('.day-main > p')).toBe(paragraph);
    expect(figure()).toBe(figureText);
    expect(textOf('.countdown-ring span')).toBe(caption);
    expect(dayButtons()).toEqual(buttons);
  });

  it('counts whole minutes rounded up, and turns due once none are left', async () => {
    await renderSignedIn(stateOnClock({ day: workingDay(60_001) }));
    expect(figure()).toBe('2 min');
    advanceClock(1000);
    expect(figure()).toBe('1 min');
    expect(prompt()).toBeNull();
    advanceClock(59_000);
    expect(figure()).toBe('1 min');
    advanceClock(1000);
    expect(figure()).toBe('Kinetta!');
    expect(prompt()).not.toBeNull();
    expect(textOf('.stats article:nth-child(2) strong')).toBe('0h 31mbreaks excluded');
  });

  it.each([
    ['the move', {}, (amount: string | null) => `Time to move. Kinetta. The chair can wait. Kettlebell swings, ${amount}.`],
    [
      'a request for one when none is enabled',
      { exercises: catalogueCopy().map((m) => ({ ...m, enabled: false })) },
      () => 'Time to move. Kinetta. The chair can wait. Add a move to get going.',
    ],
  ])('announces the prompt with %s through a region that was on the page, empty, before it fell due', async (_, stored, said) => {
    await renderSignedIn(stateOnClock({ day: workingDay(1000), ...stored }));
    const region = document.querySelector('[aria-live="assertive"]');
    expect([region?.textContent, region?.getAttribute('aria-atomic')]).toEqual(['', 'true']);
    advanceClock(1000);
    expect(prompt()).not.toBeNull();
    expect(document.querySelector('[aria-live="assertive"]')).toBe(region);
    expect(region?.textContent).toBe(said(textOf('.prompt-card .move-amount')));
  });

  it('names the planned move on the very render the reminder falls due, never “Add a move” first', async () => {
    await renderSignedIn(stateOnClock({ day: workingDay(1000) }));
    const seen: string[] = [];
    const observer = new MutationObserver((records) => collect(records));
    const collect = (records: MutationRecord[]) => {
      for (const record of records) {
        if (record.oldValue) seen.push(record.oldValue);
        for (const node of [...record.addedNodes, ...record.removedNodes]) seen.push(node.textContent ?? '');
      }
    };
    observer.observe(document.body, { subtree: true, childList: true, characterData: true, characterDataOldValue: true });
    advanceClock(1000);
    collect(observer.takeRecords());
    observer.disconnect();
    expect(within(prompt()!).getByRole('heading', { level: 2 }).textContent).toBe('Kettlebell swings');
    expect(seen.filter((text) => text.includes('Add a move to get going.'))).toEqual([]);
  });

  it('shows 0 minutes and no prompt on a device that does not hold the reminders, and offers to take them', async () => {
    await renderSignedIn(stateOnClock({ day: workingDay(0, { reminderDevice: otherDevice }) }));
    expect(figure()).toBe('0 min');
    expect(prompt()).toBeNull();
    expect(textOf('.day-main > .small')).toContain('Reminders are set for another device. You can pause or end your day here.');
    expect(dayButtons()).toEqual(['Take a break', 'End my day']);
  });

  it('moves the reminders to this device from a fresh read', async () => {
    const { repository, user } = await renderSignedIn(stateOnClock({ day: workingDay(0, { reminderDevice: otherDevice }) }));
    await user.click(screen.getByRole('button', { name: 'Use this device for reminders' }));
    expect(statusLine()).toBe('Reminders moved to this device.');
    expect(repository.stored.day?.reminderDevice).toBe(thisDevice);
    expect(textOf('.day-main > .small')).toBeNull();
    expect(figure()).toBe('Kinetta!');
  });

  it('refuses to take the reminders of a day that ended meanwhile', async () => {
    const { repository, user } = await renderSignedIn(stateOnClock({ day: workingDay(0, { reminderDevice: otherDevice }) }));
    repository.stored.day = { ...pausedDay('ended'), reminderDevice: otherDevice };
    await user.click(screen.getByRole('button', { name: 'Use this device for reminders' }));
    expect(pageAlert()).toBe('Start your day first.');
    expect(repository.stored.day?.reminderDevice).toBe(otherDevice);
  });
});

describe('the day action dialog', () => {
  const timeField = () => screen.getByLabelText('Time') as HTMLInputElement;

  it('starts the day at the suggested minute; the countdown then shows the interval', async () => {
    const { repository, user } = await renderSignedIn(stateOnClock());
    advanceClock(25_000);
    await user.click(screen.getByRole('button', { name: 'Start my day' }));
    const dialog = screen.getByRole('dialog', { name: 'Start my day' });
    expect(within(dialog).getByText('Already started? Adjust the time below. Breaks don’t count towards your next reminder.')).toBeTruthy();
    expect(timeField().value).toBe(toLocalInputValue(clockStart));
    expect(timeField().max).toBe(toLocalInputValue(clockStart));
    expect(timeField().required).toBe(true);

    await user.click(within(dialog).getByRole('button', { name: 'Confirm' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(statusLine()).toBeNull();
    expect(repository.stored.day).toMatchObject({
      status: 'working',
      periods: [{ start: iso(clockStart), end: null }],
      nextDueActiveMs: 60 * minute,
      reminderDevice: thisDevice,
    });
    expect(figure()).toBe('60 min');
    advanceClock(1000);
    expect(figure()).toBe('60 min');
    expect(textOf('.stats article:nth-child(2) strong')).toBe('0h 0mbreaks excluded');
  });

  it('takes the keyboard to the time and gives it back to the day buttons as the day starts and ends', async () => {
    const { repository, user } = await renderSignedIn(stateOnClock());
    const focused = () => document.activeElement as HTMLElement;
    screen.getByRole('button', { name: 'Start my day' }).focus();
    await user.keyboard('{Enter}');
    expect(focused()).toBe(timeField());
    await user.keyboard('{Enter}');
    expect(repository.stored.day?.status).toBe('working');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(focused().textContent).toBe('Take a break');

    advanceClock(2 * minute);
    await user.tab();
    expect(focused().textContent).toBe('End my day');
    await user.keyboard('{Enter}');
    expect(focused()).toBe(timeField());
    await user.keyboard('{Enter}');
    expect(repository.stored.day?.status).toBe('ended');
    expect(focused().textContent).toBe('Start my day');
  });

  it('keeps its maximum at the current minute as the clock runs', async () => {
    const { user } = await renderSignedIn(stateOnClock());
    await user.click(screen.getByRole('button', { name: 'Start my day' }));
    advanceClock(2 * minute);
    expect(timeField().max).toBe(toLocalInputValue(clockStart + 2 * minute));
    expect(timeField().value).toBe(toLocalInputValue(clockStart));
  });

  it.each([
    ['more than 24 hours back', 'start', null, clockStart - 24 * 60 * minute - minute, 'Choose a time in the past 24 hours.'],
    ['in the future', 'start', null, clockStart + 5 * minute, 'Choose a time in the past 24 hours.'],
    ['before the last change', 'break', workingDay(30 * minute), dayStartedAt - minute, 'Choose a time after your last day or break change.'],
  ] as const)('refuses a time %s, stays open and writes nothing', async (_case, action, day, chosen, sentence) => {
    const { repository, user } = await renderSignedIn(stateOnClock({ day }));
    const before = structuredClone(repository.stored);
    await user.click(screen.getByRole('button', { name: action === 'start' ? 'Start my day' : 'Take a break' }));
    const field = timeField();
    field.removeAttribute('max'); // the field's own limit is the browser's business; the action checks again
    fireEvent.change(field, { target: { value: toLocalInputValue(chosen) } });
    await user.click(screen.getByRole('button', { name: 'Confirm' }));

    const dialog = screen.getByRole('dialog');
    expect(within(dialog).getByRole('alert').textContent).toBe(sentence);
    // Told once: the page's own line stays empty while the dialog says it.
    expect(pageAlert()).toBeNull();
    expect(repository.stored).toEqual(before);
  });

  it('ends a break and makes this device the reminder device; Cancel and Escape close without writing', async () => {
    const { repository, user } = await renderSignedIn(stateOnClock({ day: { ...pausedDay('break'), reminderDevice: otherDevice } }));
    await user.click(screen.getByRole('button', { name: 'End my day' }));
    await user.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    await user.click(screen.getByRole('button', { name: 'End break' }));
    fireEvent(screen.getByRole('dialog', { name: 'End break' }), new Event('cancel', { cancelable: true }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(repository.stored.day?.status).toBe('break');

    await user.click(screen.getByRole('button', { name: 'End break' }));
    await user.click(screen.getByRole('button', { name: 'Confirm' }));
    expect(repository.stored.day?.status).toBe('working');
    expect(repository.stored.day?.reminderDevice).toBe(thisDevice);
    expect(repository.stored.day?.periods.at(-1)).toEqual({ start: iso(clockStart), end: null });
  });
});

describe('the due prompt', () => {
  const ordered = (moves: Exercise[]) => ({ mode: 'ordered' as const, order: moves.map((m) => m.id) });
  const three = [move('a', 'Squats'), move('b', 'Wall sit', false), move('c', 'Calf raises', true, { amount: 20, unit: 'steps' }), move('d', 'Lunges')];

  it('shows the reminder line, the move and its four actions', async () => {
    await renderSignedIn(stateOnClock({ day: workingDay(0), exercises: three, preferences: { reminderPhrase: 'desk' } }));
    const card = prompt()!;
    expect(textOf('.prompt-card .eyebrow')).toBe('TIME TO MOVE');
    expect(textOf('.prompt-card .reminder-line')).toBe('The desk will survive without you.');
    expect(within(card).getByRole('heading', { level: 2 }).textContent).toBe('Squats');
    expect(textOf('.prompt-card .move-amount')).toBe('10 reps');
    expect(textOf('.move-amount span')).toBe('reps');
    expect(within(card).getByText('Tip for Squats.')).toBeTruthy();
    expect(within(card).getAllByRole('button').map((b) => b.textContent)).toEqual(['Done', 'Swap', 'Snooze 10 min', 'Skip this one']);
    expect(within(card).getByRole('button', { name: 'Skip this one' }).className).toBe('text-button');
  });

  it('without an enabled move asks for one and offers only Snooze', async () => {
    const disabled = catalogueCopy().map((m) => ({ ...m, enabled: false }));
    await renderSignedIn(stateOnClock({ day: workingDay(0), exercises: disabled }));
    const card = prompt()!;
    expect(within(card).getByRole('heading', { level: 2 }).textContent).toBe('Add a move to get going.');
    expect(card.querySelector('.move-amount')).toBeNull();
    expect(within(card).getAllByRole('button').map((b) => b.textContent)).toEqual(['Snooze 10 min']);
  });

  it('swaps in fixed order to the next enabled move, wrapping, and writes nothing', async () => {
    const { repository, services, user } = await renderSignedIn(
      stateOnClock({ day: workingDay(0), exercises: three, selection: ordered(three) }),
    );
    const before = structuredClone(repository.stored);
    const syncs = services.syncs.length;
    const heading = () => within(prompt()!).getByRole('heading', { level: 2 }).textContent;
    const names: Array<string | null> = [heading()];
    for (let i = 0; i < 3; i++) {
      await user.click(screen.getByRole('button', { name: 'Swap' }));
      names.push(heading());
    }
    expect(names).toEqual(['Squats', 'Calf raises', 'Lunges', 'Squats']);
    expect(textOf('.prompt-card .move-amount')).toBe('10 reps');
    expect(repository.stored).toEqual(before);
    expect(services.syncs.length).toBe(syncs);
    expect(statusLine()).toBeNull();
  });

  it('swaps with a single enabled move to that move again', async () => {
    const one = [move('a', 'Squats'), move('b', 'Wall sit', false)];
    const { user } = await renderSignedIn(stateOnClock({ day: workingDay(0), exercises: one, selection: ordered(one) }));
    await user.click(screen.getByRole('button', { name: 'Swap' }));
    expect(within(prompt()!).getByRole('heading', { level: 2 }).textContent).toBe('Squats');
  });

  it('swaps in random mode to another enabled move, and Done then logs the swapped move', async () => {
    const { repository, user } = await renderSignedIn(stateOnClock({ day: workingDay(0), exercises: three }));
    vi.spyOn(Math, 'random').mockReturnValue(0.99);
    await user.click(screen.getByRole('button', { name: 'Swap' }));
    const swapped = within(prompt()!).getByRole('heading', { level: 2 }).textContent;
    expect(swapped).toBe('Lunges');
    await user.click(screen.getByRole('button', { name: 'Done' }));
    expect(repository.stored.activities.map((a) => [a.exerciseId, a.name, a.status])).toEqual([['d', 'Lunges', 'done']]);
  });

  it.each([
    ['Done', 'done', 'Nice one. Movement logged.', '1'],
    ['Skip this one', 'skipped', 'Skipped. Another nudge next time.', '0'],
  ] as const)('%s logs the move and restarts the countdown at the full interval', async (button, status, line, movesToday) => {
    const { repository, user } = await renderSignedIn(stateOnClock({ day: workingDay(0), exercises: three }));
    advanceClock(3000);
    await user.click(screen.getByRole('button', { name: button }));
    expect(statusLine()).toBe(line);
    expect(repository.stored.activities).toEqual([
      expect.objectContaining({ exerciseId: 'a', name: 'Squats', amount: 10, unit: 'reps', status, note: '', at: iso(clockStart + 3000) }),
    ]);
    expect(repository.stored.day?.nextDueActiveMs).toBe(30 * minute + 3000 + 60 * minute);
    expect(prompt()).toBeNull();
    expect(figure()).toBe('60 min');
    expect(textOf('.stats article:first-child strong')).toBe(`${movesToday}little wins`);
    expect(textOf('.activity-row .activity-name strong')).toBe('Squats');
  });

  it('snoozes for 10 active minutes without logging anything', async () => {
    const { repository, user } = await renderSignedIn(stateOnClock({ day: workingDay(0), exercises: three }));
    await user.click(screen.getByRole('button', { name: 'Snooze 10 min' }));
    expect(statusLine()).toBe('Snoozed for 10 active minutes.');
    expect(repository.stored.day?.nextDueActiveMs).toBe(40 * minute);
    expect(repository.stored.activities).toEqual([]);
    expect(figure()).toBe('10 min');
    expect(prompt()).toBeNull();
  });

  it.each(['Done', 'Snooze 10 min', 'Skip this one'])('%s on a day changed elsewhere fails with the day sentence and logs nothing', async (button) => {
    const { repository, user } = await renderSignedIn(stateOnClock({ day: workingDay(0), exercises: three }));
    repository.stored.day = { ...workingDay(0), changedAt: iso(clockStart - minute), status: 'working' };
    const storedDay = structuredClone(repository.stored.day);
    await user.click(screen.getByRole('button', { name: button }));
    expect(pageAlert()).toContain(staleSentence);
    expect(statusLine()).toBeNull();
    expect(repository.stored.activities).toEqual([]);
    expect(repository.stored.day).toEqual(storedDay);
    expect(prompt()).not.toBeNull();
  });
});

describe('the keyboard after the user’s own action', () => {
  const dueDay = () => stateOnClock({ day: workingDay(0) });
  const otherDevicesDay = () => stateOnClock({ day: workingDay(0, { reminderDevice: otherDevice }) });
  const focused = () => (document.activeElement === document.body ? '(page)' : document.activeElement?.textContent);

  it.each([
    ['Done', dueDay, 'Take a break'],
    ['Dismiss setup suggestion', () => stateOnClock(), 'Start my day'],
    ['Use this device for reminders', otherDevicesDay, 'Take a break'],
  ])('goes from “%s”, which leaves with the action, to the day’s buttons', async (name, initial, expected) => {
    const { user } = await renderSignedIn(initial());
    screen.getByRole('button', { name }).focus();
    await user.keyboard('{Enter}');
    expect(screen.queryByRole('button', { name })).toBeNull();
    expect(focused()).toBe(expected);
  });

  it.each([
    ['Dismiss setup suggestion', () => stateOnClock()],
    ['Use this device for reminders', otherDevicesDay],
  ])('stays where the user pressed while “%s” was saving', async (name, initial) => {
    const { repository, user, settle } = await renderSignedIn(initial());
    const release = repository.holdNextSave();
    screen.getByRole('button', { name }).focus();
    await user.keyboard('{Enter}');
    await user.pointer({ keys: '[MouseLeft]', target: document.querySelector('.day-card h2')! });
    expect(focused()).toBe('(page)');
    release();
    await settle();
    expect(screen.queryByRole('button', { name })).toBeNull();
    expect(focused()).toBe('(page)');
  });
});

describe('the rest of the page', () => {
  it('dismisses the set-up suggestion by saving the preferences, without a status line', async () => {
    const { repository, user } = await renderSignedIn(stateOnClock());
    await user.click(screen.getByRole('button', { name: 'Dismiss setup suggestion' }));
    expect(repository.stored.preferences.onboarding).toBe(true);
    expect(repository.stored.preferences.intervalMinutes).toBe(60);
    expect(document.querySelector('.onboarding')).toBeNull();
    expect(statusLine()).toBeNull();
  });

  it('dismissing the set-up suggestion keeps preferences saved elsewhere since the page read them', async () => {
    const { repository, user } = await renderSignedIn(stateOnClock());
    repository.stored.preferences = { ...repository.stored.preferences, intervalMinutes: 30, reminderPhrase: 'stretch' };
    await user.click(screen.getByRole('button', { name: 'Dismiss setup suggestion' }));
    expect(repository.stored.preferences).toMatchObject({ onboarding: true, intervalMinutes: 30, reminderPhrase: 'stretch' });
  });

  it.each([
    ['Set things up', 'Settings'],
    ['View activity', 'Activity'],
  ])('%s switches to %s', async (button, page) => {
    const { user } = await renderSignedIn(stateOnClock());
    await user.click(screen.getByRole('button', { name: button }));
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe(page);
  });

  it('lists today’s done and skipped activities, counts only the done ones, and leaves out yesterday evening', async () => {
    const activities = [
      activity('y', Date.parse('2026-03-09T21:30:00.000Z'), 'done', 'Yesterday walk'),
      activity('s', clockStart - 20 * minute, 'skipped', 'Skipped squats'),
      activity('d', clockStart - 10 * minute, 'done', 'Morning stretch'),
    ];
    await renderSignedIn(stateOnClock({ day: workingDay(30 * minute, { periods: [{ start: '2026-03-09T20:00:00.000Z', end: null }] }), activities }));
    expect([...document.querySelectorAll('.activity-row strong')].map((row) => row.textContent)).toEqual(['Morning stretch', 'Skipped squats']);
    expect(textOf('.stats article:first-child strong')).toBe('1little wins');
  });

  it('opens the activity dialog from the empty state and from a row', async () => {
    const { user } = await renderSignedIn(stateOnClock({ activities: [] }));
    await user.click(screen.getByRole('button', { name: 'Log an activity' }));
    expect(screen.getByRole('dialog', { name: 'Log activity' })).toBeTruthy();
    await user.click(screen.getByRole('button', { name: 'Close' }));

    cleanup();
    const second = await renderSignedIn(stateOnClock({ activities: [activity('d', clockStart - minute, 'done', 'Morning stretch')] }));
    await second.user.click(screen.getByRole('button', { name: /Morning stretch/ }));
    expect(screen.getByRole('dialog', { name: 'Edit activity' })).toBeTruthy();
  });

  it('disables the writing buttons while an action runs, but not the set-up suggestion', async () => {
    const { repository, user } = await renderSignedIn(stateOnClock({ day: workingDay(0, { reminderDevice: otherDevice }) }));
    repository.holdLoads();
    await user.click(screen.getByRole('button', { name: 'Use this device for reminders' }));
    const names = ['Take a break', 'End my day', 'Use this device for reminders', 'Set things up', 'Dismiss setup suggestion'];
    expect(names.map((name) => isDisabled(screen.getByRole('button', { name })))).toEqual([true, true, true, false, false]);
    await user.click(screen.getByRole('button', { name: 'Dismiss setup suggestion' }));
    expect(screen.queryByRole('dialog')).toBeNull();

    repository.releaseLoadAt(0);
    await vi.waitFor(() => expect(statusLine()).toBe('Reminders moved to this device.'));
    expect(repository.stored.preferences.onboarding).toBe(false);
    expect(['Take a break', 'End my day'].map((name) => isDisabled(screen.getByRole('button', { name })))).toEqual([false, false]);
  });

});
