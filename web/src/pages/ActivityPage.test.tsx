// @vitest-environment jsdom
import { createElement } from 'react';
import { act, fireEvent, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { toLocalInputValue } from '../app/formatters';
import type { Activity } from '../domain/records';
import type { IconProps } from '../ui/icons';
import { activityRows } from './activity/activityRows';
import { totalsByUnit } from './activity/totalsByUnit';
import { clockStart, stateOnClock, useFakeClockPerTest } from '../app/testing/fakeClock';
import { openSignedIn, textOf } from '../app/testing/signedIn';

// Counts how often the lists sort and word their rows, and how often a row is drawn (each draws one check mark).
vi.mock('./activity/activityRows', async (original) => {
  const actual = await original<typeof import('./activity/activityRows')>();
  return { ...actual, activityRows: vi.fn(actual.activityRows) };
});
const drawn = vi.hoisted(() => ({ checkMarks: 0 }));
vi.mock('../ui/icons', async (original) => {
  const actual = await original<typeof import('../ui/icons')>();
  const CheckIcon = (props: IconProps) => {
    drawn.checkMarks += 1;
    return createElement(actual.CheckIcon, props);
  };
  return { ...actual, CheckIcon };
});

useFakeClockPerTest();

const minute = 60_000;
const iso = (ms: number) => new Date(ms).toISOString();

function activity(id: string, overrides: Partial<Activity> = {}): Activity {
  return { id, exerciseId: null, name: 'Squats', amount: 10, unit: 'reps', at: iso(clockStart - minute), status: 'done', note: '', ...overrides };
}

async function openActivity(activities: Activity[] = []) {
  const rendered = await openSignedIn('Activity', stateOnClock({ activities }));
  await rendered.settle();
  return rendered;
}

const rowNames = () => [...document.querySelectorAll('.activity-row strong')].map((row) => row.textContent);
const totals = () => [...document.querySelectorAll('.totals > span')].map((span) => span.textContent);
const pageAlert = () => document.querySelector('.content > .message.error > span')?.textContent ?? null;
const statusLine = () => document.querySelector('.content > .message[role=status]')?.textContent ?? null;
const userClick = (name: RegExp) => fireEvent.click(screen.getByRole('button', { name }));
const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;

describe('totals by unit', () => {
  it('sums done amounts per unit in order of first occurrence, leaving skipped ones out', () => {
    const list = [
      activity('1', { unit: 'minutes', amount: 5, status: 'skipped' }),
      activity('2', { amount: 10 }),
      activity('3', { unit: 'minutes', amount: 2.5 }),
      activity('4', { amount: 5 }),
      activity('5', { unit: 'km', amount: 3, status: 'skipped' }),
    ];
    expect([...totalsByUnit(list)]).toEqual([
      ['reps', 15],
      ['minutes', 2.5],
    ]);
  });
});

describe('the Activity page', () => {
  it('greets a new user with the intro, no totals, no rows and a fresh start', async () => {
    await openActivity();
    expect(textOf('.intro')).toBe(
      'A record of the little things that add up. Online history shows your latest 500 records, including imported entries.',
    );
    expect(totals()).toEqual([]);
    expect(document.querySelectorAll('.activity-row')).toHaveLength(0);
    expect(textOf('.empty-state h3')).toBe('A fresh start.');
    expect(textOf('.empty-state p')).toBe('Log an activity, or import your history from Slatebook in Settings.');
  });

  it('totals all activities, lists them newest first and marks skipped ones', async () => {
    await openActivity([
      activity('1', { name: 'Early squats', at: '2026-03-10T07:05:00.000Z' }),
      activity('2', { name: 'Late squats', at: '2026-03-10T08:40:00.000Z' }),
      activity('3', { name: 'More squats', amount: 5, at: '2026-03-10T08:00:00.000Z' }),
      activity('4', { name: 'Skipped walk', unit: 'minutes', amount: 15, status: 'skipped', at: '2026-03-10T08:20:00.000Z' }),
      activity('5', { name: 'Big walk', unit: 'steps', amount: 12345.6789, at: '2026-03-09T08:20:00.000Z' }),
    ]);
    const grouped = new Intl.NumberFormat(undefined, { maximumFractionDigits: 3 }).format(12345.6789);
    expect(totals()).toEqual(['25 reps', `${grouped} steps`]);
    expect(rowNames()).toEqual(['Late squats', 'Skipped walk', 'More squats', 'Early squats', 'Big walk']);
    const skipped = document.querySelectorAll('.activity-row')[1];
    expect(skipped.querySelector('.activity-check')?.className).toBe('activity-check skipped');
    const when = new Intl.DateTimeFormat('en-NZ', { month: 'short', day: 'numeric', hour: 'numeric', minute: '2-digit' });
    expect(skipped.querySelector('.activity-name span')?.textContent).toBe(`${when.format(Date.parse('2026-03-10T08:20:00.000Z'))} · Skipped`);
    expect(skipped.textContent).toContain('15 minutes');
    expect(document.querySelectorAll('.activity-row')[0].querySelector('.activity-check')?.className).toBe('activity-check done');
  });

  it('searches names and notes without touching the totals, and keeps the search across pages', async () => {
    const { user } = await openActivity([
      activity('1', { name: 'A little walk', unit: 'minutes', amount: 10 }),
      activity('2', { name: 'Stairs', note: 'Walk up to level 4', unit: 'minutes', amount: 4 }),
      activity('3', { name: 'Squats' }),
    ]);
    await user.type(screen.getByRole('searchbox', { name: 'Search activity' }), 'walk');
    expect(rowNames().sort()).toEqual(['A little walk', 'Stairs']);
    expect(totals()).toEqual(['14 minutes', '10 reps']);

    await user.type(screen.getByRole('searchbox'), 'zzz');
    expect(rowNames()).toEqual([]);
    expect(document.querySelector('.empty-state')).toBeNull();

    await user.click(screen.getByRole('button', { name: 'Today' }));
    await user.click(screen.getByRole('button', { name: 'Activity' }));
    expect((screen.getByRole('searchbox') as HTMLInputElement).value).toBe('walkzzz');
    expect((screen.getByRole('searchbox') as HTMLInputElement).placeholder).toBe('Walks, swings, cycling…');
  });
});

describe('the activity dialog', () => {
  it('logs a new activity with the draft’s values, then opens it for editing', async () => {
    const { repository, user } = await openActivity();
    await user.click(screen.getByRole('button', { name: 'Log activity' }));
    const dialog = screen.getByRole('dialog', { name: 'Log activity' });
    expect(field('Amount').value).toBe('5');
    expect(field('Unit').value).toBe('minutes');
    expect(field('Unit').getAttribute('list')).toBe('units');
    expect((screen.getByLabelText('Status') as HTMLSelectElement).value).toBe('done');
    expect(field('When').value).toBe(toLocalInputValue(clockStart));
    expect(field('When').max).toBe(toLocalInputValue(clockStart));
    expect(within(dialog).queryByRole('button', { name: 'Delete' })).toBeNull();

    await user.type(field('What did you do?'), 'Stretch');
    await user.type(screen.getByLabelText('Notes'), 'by the window');
    await user.click(within(dialog).getByRole('button', { name: 'Save activity' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(statusLine()).toBe('Activity saved.');
    expect(repository.stored.activities).toEqual([
      expect.objectContaining({ exerciseId: null, name: 'Stretch', amount: 5, unit: 'minutes', at: iso(clockStart), status: 'done', note: 'by the window' }),
    ]);
    expect(rowNames()).toEqual(['Stretch']);
    expect(totals()).toEqual(['5 minutes']);

    await user.click(screen.getByRole('button', { name: /Stretch/ }));
    expect(screen.getByRole('dialog', { name: 'Edit activity' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Delete' })).toBeTruthy();
  });

  it.each([
    ['leaves the time as stored when only another field changed', false, '2026-03-10T08:15:42.512Z'],
    ['saves a changed time to the minute', true, '2026-03-10T07:05:00.000Z'],
  ])('an edit keeps id, move and import key, and %s', async (_, changeTime, at) => {
    const logged = activity('a-1', { exerciseId: 'squat', sourceKey: 'slate:9', at: '2026-03-10T08:15:42.512Z', note: 'old' });
    const { repository, user } = await openActivity([logged]);
    await user.click(screen.getByRole('button', { name: /Squats/ }));
    await user.selectOptions(screen.getByLabelText('Status'), 'skipped');
    if (changeTime) fireEvent.change(screen.getByLabelText('When'), { target: { value: toLocalInputValue('2026-03-10T07:05:00.000Z') } });
    await user.click(screen.getByRole('button', { name: 'Save activity' }));
    expect(statusLine()).toBe('Activity saved.');
    expect(repository.stored.activities).toEqual([{ ...logged, at, status: 'skipped' }]);
  });

  it.each([
    ['a name of blanks only', { 'What did you do?': '   ' }, 'Check the fields, or choose a Slatebook exercise-history export in the expected format.'],
    ['an amount of 0', { Amount: '0' }, 'Check the fields, or choose a Slatebook exercise-history export in the expected format.'],
    ['an amount over 100,000', { Amount: '100001' }, 'Check the fields, or choose a Slatebook exercise-history export in the expected format.'],
    ['a time later than now', { When: toLocalInputValue(clockStart + 2 * minute) }, 'Choose a time that has already happened.'],
  ])('refuses %s with the sentence, stays open and writes nothing', async (_case, values, sentence) => {
    const logged = activity('a-1');
    const { repository, user } = await openActivity([logged]);
    await user.click(screen.getByRole('button', { name: /Squats/ }));
    for (const [label, value] of Object.entries(values)) {
      // The fields' own limits are the browser's business; the action checks again.
      field(label).removeAttribute('max');
      field(label).removeAttribute('min');
      fireEvent.change(field(label), { target: { value } });
    }
    await user.click(screen.getByRole('button', { name: 'Save activity' }));
    const dialog = screen.getByRole('dialog', { name: 'Edit activity' });
    expect(within(dialog).getByRole('alert').textContent).toBe(sentence);
    // Told once: the page's own line stays empty while the dialog says it.
    expect(document.querySelector('.content > .message.error')).toBeNull();
    expect(repository.stored.activities).toEqual([logged]);
  });

  it('shows and opens a record whose time cannot be read, asking for a time', async () => {
    await openActivity([activity('odd', { name: 'Odd record', at: 'yesterday-ish' })]);
    expect(textOf('.activity-name span')).toBe('yesterday-ish');
    await userClick(/Odd record/);
    expect(field('When').value).toBe('');
    expect(field('When').required).toBe(true);
  });

  it('deletes only after the user agrees', async () => {
    const { repository, user } = await openActivity([activity('a-1'), activity('a-2', { name: 'Walk' })]);
    const confirm = vi.spyOn(window, 'confirm').mockReturnValueOnce(false).mockReturnValueOnce(true);
    await user.click(screen.getByRole('button', { name: /Walk/ }));
    await user.click(screen.getByRole('button', { name: 'Delete' }));
    expect(confirm).toHaveBeenLastCalledWith('Delete this activity from your history?');
    expect(screen.getByRole('dialog', { name: 'Edit activity' })).toBeTruthy();
    expect(repository.stored.activities).toHaveLength(2);

    await user.click(screen.getByRole('button', { name: 'Delete' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(statusLine()).toBe('Activity deleted.');
    expect(repository.stored.activities.map((a) => a.id)).toEqual(['a-1']);
    expect(rowNames()).toEqual(['Squats']);
  });

  it('refuses a field changed elsewhere too, shows it as stored with the other edits kept, and saves them next', async () => {
    const { repository, user } = await openActivity([activity('a-1', { note: 'first' })]);
    await user.click(screen.getByRole('button', { name: /Squats/ }));
    await user.clear(field('Notes'));
    await user.type(field('Notes'), 'felt good');
    await user.selectOptions(field('Status'), 'skipped');
    repository.stored.activities = [{ ...repository.stored.activities[0], note: 'by the window', amount: 12 }];

    await user.click(screen.getByRole('button', { name: 'Save activity' }));
    const dialog = screen.getByRole('dialog', { name: 'Edit activity' });
    expect(within(dialog).getByRole('alert').textContent).toBe('This activity changed on another device. Reopen it before saving again.');
    expect([field('Notes').value, field('Status').value, field('Amount').value]).toEqual(['by the window', 'skipped', '12']);
    expect(repository.stored.activities[0]).toMatchObject({ note: 'by the window', status: 'done' });

    await user.click(screen.getByRole('button', { name: 'Save activity' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(repository.stored.activities).toEqual([activity('a-1', { note: 'by the window', amount: 12, status: 'skipped' })]);
  });

  it('refuses an edit of an activity deleted elsewhere, writes nothing, and stays an edit', async () => {
    const { repository, user } = await openActivity([activity('a-1'), activity('a-2', { name: 'Lunges' })]);
    await user.click(screen.getByRole('button', { name: /Lunges/ }));
    repository.stored.activities = repository.stored.activities.filter((entry) => entry.id !== 'a-2');
    await user.type(field('Notes'), 'felt good');
    await user.click(screen.getByRole('button', { name: 'Save activity' }));
    const dialog = screen.getByRole('dialog', { name: 'Edit activity' });
    expect(within(dialog).getByRole('alert').textContent).toBe('This activity has been deleted elsewhere, so your changes were not saved.');
    // The store is read again: the list loses the row, and a second try is refused too.
    expect(rowNames()).toEqual(['Squats']);
    await user.click(screen.getByRole('button', { name: 'Save activity' }));
    expect(repository.stored.activities.map((entry) => entry.id)).toEqual(['a-1']);
    expect(statusLine()).toBeNull();
  });

  it.each([
    ['takes the error the dialog showed with it', 'dialog', null],
    ['leaves an error the page showed before it opened', 'page', 'Unable to reach your account. Check your connection and try again.'],
  ])('closing it %s', async (_, failing, left) => {
    const { repository, user, settle } = await openActivity([activity('a-1')]);
    const unreachable = () => Promise.reject(new Error('Unable to reach your account. Check your connection and try again.'));
    if (failing === 'page') {
      repository.load = unreachable;
      await act(async () => void window.dispatchEvent(new Event('online')));
      await settle();
      expect(pageAlert()).toBe(left);
    }
    await user.click(screen.getByRole('button', { name: /Squats/ }));
    if (failing === 'dialog') {
      repository.updateActivity = unreachable;
      await user.click(screen.getByRole('button', { name: 'Save activity' }));
      expect(within(screen.getByRole('dialog')).getByRole('alert').textContent).toBe('Unable to reach your account. Check your connection and try again.');
    }
    await user.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'Close' }));
    expect(pageAlert()).toBe(left);
  });

  it('keeps the dialog opened while an earlier save still ran, with what was typed in it', async () => {
    const { repository, user } = await openActivity([activity('a-1'), activity('a-2', { name: 'Lunges' })]);
    const release = repository.holdNextSave();
    await user.click(screen.getByRole('button', { name: /Squats/ }));
    await user.click(screen.getByRole('button', { name: 'Save activity' }));
    await user.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'Close' }));
    await user.click(screen.getByRole('button', { name: /Lunges/ }));
    await user.clear(field('What did you do?'));
    await user.type(field('What did you do?'), 'Deep lunges');
    release();
    await vi.waitFor(() => expect(statusLine()).toBe('Activity saved.'));
    expect(screen.getByRole('dialog', { name: 'Edit activity' })).toBeTruthy();
    expect(field('What did you do?').value).toBe('Deep lunges');
  });

  it('disables Save and Delete while an action runs', async () => {
    const { repository, user } = await openActivity([activity('a-1')]);
    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    const save = repository.save.bind(repository);
    repository.save = async (request) => {
      await gate;
      await save(request);
    };
    await user.click(screen.getByRole('button', { name: /Squats/ }));
    await user.click(screen.getByRole('button', { name: 'Save activity' }));
    const buttons = () => ['Save activity', 'Delete'].map((name) => screen.getByRole('button', { name }).getAttribute('aria-disabled'));
    expect(buttons()).toEqual(['true', 'true']);
    await user.click(screen.getByRole('button', { name: 'Delete' }));
    release();
    await vi.waitFor(() => expect(statusLine()).toBe('Activity saved.'));
    expect(repository.stored.activities).toHaveLength(1);
  });

});

describe('a long list of activities', () => {
  it.each(['Activity', 'Today'] as const)(
    'is sorted, worded and drawn once per change of its rows on %s, not when a dialog opens and closes',
    async (page) => {
      const many = Array.from({ length: 80 }, (_, n) => activity(`a-${n}`, { name: `Move ${n}`, at: iso(clockStart - (n + 1) * minute) }));
      const { user } = await openSignedIn(page, stateOnClock({ activities: many }));
      expect(document.querySelectorAll('.activity-row')).toHaveLength(80);
      const prepared = vi.mocked(activityRows).mock.calls.length;
      const checkMarks = drawn.checkMarks;

      await user.click(screen.getByRole('button', { name: 'Log activity' }));
      await user.type(field('What did you do?'), 'Not this one');
      await user.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'Close' }));
      await user.click(document.querySelectorAll<HTMLElement>('.activity-row')[7]);
      await user.click(within(screen.getByRole('dialog', { name: 'Edit activity' })).getByRole('button', { name: 'Close' }));
      expect(vi.mocked(activityRows).mock.calls.length).toBe(prepared);
      // Nor drawn again.
      expect(drawn.checkMarks).toBe(checkMarks);

      await user.click(screen.getByRole('button', { name: 'Log activity' }));
      await user.type(field('What did you do?'), 'Stretch');
      await user.click(screen.getByRole('button', { name: 'Save activity' }));
      expect(rowNames()[0]).toBe('Stretch');
      expect(vi.mocked(activityRows).mock.calls.length).toBe(prepared + 1);
    },
  );
});
