// @vitest-environment jsdom
import { act, cleanup, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { CloudUnconfirmed, unconfirmedText } from '../cloud/cloudFailure';
import { exerciseCatalogue } from '../domain/catalogue';
import type { AppState, Exercise } from '../domain/records';
import { openSignedIn, stateWith, textOf } from '../app/testing/signedIn';

afterEach(cleanup);

const validationText = 'Check the fields, or choose a Slatebook exercise-history export in the expected format.';
const conflictText = 'Your exercise selection changed on another device. Reopen My moves before saving again.';

const openMoves = (initial?: AppState) => openSignedIn('My moves', initial);

const countLine = () => textOf('.move-count');
const sectionNames = () => [...document.querySelectorAll('.move-category h2')].map((h) => h.textContent);
const cardNames = (category: string) =>
  within(screen.getByRole('region', { name: category }))
    .getAllByRole('heading', { level: 3 })
    .map((h) => h.textContent);
const statusLine = () => document.querySelector('.content > .message[role=status]')?.textContent ?? null;
const pageAlert = () => document.querySelector('.content > .message.error')?.textContent ?? null;
const selectionPanel = () => screen.getByRole('region', { name: 'Exercise selection' });
const modeList = () => within(selectionPanel()).getByRole('combobox', { name: 'Exercise selection' });
const orderNames = () => [...document.querySelectorAll('.exercise-order .order-name')].map((n) => n.textContent);
const saveSelectionButton = () => screen.getByRole('button', { name: 'Save exercise selection' });
const isDisabled = (element: HTMLElement) =>
  element.getAttribute('aria-disabled') === 'true' || (element as HTMLButtonElement).disabled;

function move(id: string, name: string, enabled: boolean, extra: Partial<Exercise> = {}): Exercise {
  return { id, name, amount: 10, unit: 'reps', enabled, tip: '', category: 'Other', ...extra };
}

describe('the move library', () => {
  it('shows a new user the catalogue by category, sorted by name, with the count line', async () => {
    await openMoves();
    expect(countLine()).toBe('40 of 40 moves · 5 enabled for reminders');
    expect(sectionNames()).toEqual(['Push', 'Pull', 'Squat', 'Hinge', 'Lunge / single leg', 'Core', 'Full body / conditioning', 'Mobility']);
    const push = cardNames('Push');
    expect(push).toEqual([...push].sort((a, b) => a!.localeCompare(b!)));
    expect(textOf('.move-category .section-heading .small')).toBe(`${push.length} moves`);

    const card = screen.getByRole('heading', { name: 'EXO cycle' }).closest('article')!;
    expect(card.className).toBe('move-card');
    expect(within(card).getByRole('checkbox', { name: 'Enable EXO cycle' })).toHaveProperty('checked', true);
    expect(card.querySelector('.toggle')?.textContent).toBe('On');
    expect(card.querySelector('.move-amount')?.textContent).toBe('5 minutes');
    expect(card.querySelector('.small')?.textContent).toBe('Random weight 1');
    expect(card.querySelector('.muted')?.textContent).toBe('A short spin away from the desk.');
  });

  const starters = ['A little walk', 'EXO cycle', 'Goblet squats', 'Kettlebell swings', 'Push-ups'];
  const hinges = ['Glute bridges', 'Good mornings', 'Kettlebell deadlifts', 'Kettlebell swings', 'Single-leg Romanian deadlifts'];
  it.each([
    ['a word of a tip', { search: 'SCENERY' }, '1 of 40 moves · 5 enabled for reminders', ['A little walk']],
    ['a search of blanks only', { search: '   ' }, '40 of 40 moves · 5 enabled for reminders', 40],
    ['a category', { category: 'Hinge' }, '5 of 40 moves · 5 enabled for reminders', hinges],
    ['only enabled moves', { enabledOnly: true }, '5 of 40 moves · 5 enabled for reminders', starters],
    ['a category and only enabled moves', { category: 'Squat', enabledOnly: true }, '1 of 40 moves · 5 enabled for reminders', ['Goblet squats']],
  ])('filters by %s', async (_label, filter: { search?: string; category?: string; enabledOnly?: boolean }, count, names: string[] | number) => {
    const { user } = await openMoves();
    if (filter.search) await user.type(screen.getByRole('searchbox', { name: 'Search moves' }), filter.search);
    if (filter.category) await user.selectOptions(screen.getByRole('combobox', { name: 'Movement category' }), filter.category);
    if (filter.enabledOnly) await user.click(screen.getByRole('checkbox', { name: 'Only enabled moves' }));

    expect(countLine()).toBe(count);
    const shown = [...document.querySelectorAll('.move-card h3')].map((h) => h.textContent).sort();
    if (typeof names === 'number') expect(shown).toHaveLength(names);
    else expect(shown).toEqual(names);
  });

  it.each([
    ['a category that is not one of ours', { category: 'Yoga' }],
    ['no category', {}],
  ])('shows a move with %s under “Other”, counted and filtered there', async (_label, extra: Partial<Exercise>) => {
    const odd = move('odd-1', 'Sun salutation', true, { category: undefined, ...extra });
    const { user } = await openMoves(stateWith({ exercises: [...exerciseCatalogue, odd] }));
    expect(countLine()).toBe('41 of 41 moves · 6 enabled for reminders');
    expect(sectionNames().at(-1)).toBe('Other');
    expect(cardNames('Other')).toEqual(['Sun salutation']);
    await user.selectOptions(screen.getByRole('combobox', { name: 'Movement category' }), 'Other');
    expect(countLine()).toBe('1 of 41 moves · 6 enabled for reminders');
    expect(cardNames('Other')).toEqual(['Sun salutation']);
  });

  it('offers every category in order after “All categories” and shows the empty state when nothing matches', async () => {
    const { user } = await openMoves();
    const options = within(screen.getByRole('combobox', { name: 'Movement category' })).getAllByRole('option');
    expect(options.map((o) => o.textContent)).toEqual([
      'All categories',
      'Push',
      'Pull',
      'Squat',
      'Hinge',
      'Lunge / single leg',
      'Core',
      'Full body / conditioning',
      'Mobility',
      'Other',
    ]);

    await user.type(screen.getByRole('searchbox', { name: 'Search moves' }), 'trampoline');
    expect(countLine()).toBe('0 of 40 moves · 5 enabled for reminders');
    expect(document.querySelectorAll('.move-category')).toHaveLength(0);
    expect(textOf('.empty-state h3')).toBe('No matching moves.');
    expect(textOf('.empty-state p')).toBe('Try another search or category, or turn off “Only enabled moves”.');
  });

  it('switches a move off by writing the whole move, greys its card and drops it from the order', async () => {
    const { user, repository } = await openMoves();
    await user.selectOptions(modeList(), 'ordered');
    expect(orderNames()).toContain('Push-ups');

    await user.click(screen.getByRole('checkbox', { name: 'Enable Push-ups' }));
    await waitFor(() => expect(countLine()).toBe('40 of 40 moves · 4 enabled for reminders'));
    const card = screen.getByRole('heading', { name: 'Push-ups' }).closest('article')!;
    expect(card.className).toBe('move-card disabled');
    expect(card.querySelector('.toggle')?.textContent).toBe('Off');
    expect(repository.stored.exercises.find((m) => m.id === 'starter-3')).toEqual({
      id: 'starter-3',
      name: 'Push-ups',
      amount: 10,
      unit: 'reps',
      enabled: false,
      tip: 'The standard. Scale with incline push-ups on your desk if you’re doing a lot of them in a day.',
      category: 'Push',
    });
    expect(statusLine()).toBeNull();
    // The unsaved mode stays; the order follows the store's moves.
    expect(modeList()).toHaveProperty('value', 'ordered');
    expect(orderNames()).not.toContain('Push-ups');
  });

  it('switching a move keeps an edit of it saved elsewhere since the page read it', async () => {
    const { user, repository } = await openMoves(stateWith({ exercises: [move('own', 'Wall sit', true)] }));
    repository.stored.exercises = [move('own', 'Wall sit, longer', true, { amount: 33 })];
    await user.click(screen.getByRole('checkbox', { name: 'Enable Wall sit' }));
    expect(repository.stored.exercises).toEqual([move('own', 'Wall sit, longer', false, { amount: 33 })]);
  });

  it.each([
    ['the next card beside it', 'Squats', 'Enable Wall sit'],
    ['the card before it when it was last', 'Wall sit', 'Enable Squats'],
    ['“Only enabled moves” when its section goes', 'Plank', 'Only enabled moves'],
  ])('gives the keyboard of a move switched off while only enabled moves are shown to %s', async (_, name, expected) => {
    const moves = [move('s', 'Squats', true), move('w', 'Wall sit', true), move('p', 'Plank', true, { category: 'Core' })];
    const { user } = await openMoves(stateWith({ exercises: moves }));
    await user.click(screen.getByRole('checkbox', { name: 'Only enabled moves' }));
    screen.getByRole('checkbox', { name: `Enable ${name}` }).focus();
    await user.keyboard(' ');
    await waitFor(() => expect(screen.queryByRole('checkbox', { name: `Enable ${name}` })).toBeNull());
    expect(document.activeElement).toBe(screen.getByRole('checkbox', { name: expected }));
  });

  it('keeps the switches focusable but deaf while a switch is saving', async () => {
    const { user, repository } = await openMoves();
    const release = repository.holdNextSave();
    const pushUps = screen.getByRole('checkbox', { name: 'Enable Push-ups' });
    const squats = screen.getByRole('checkbox', { name: 'Enable Goblet squats' });
    pushUps.focus();
    await user.keyboard(' ');
    expect([pushUps, squats].map((box) => box.getAttribute('aria-disabled'))).toEqual(['true', 'true']);
    await user.click(squats);
    expect(squats).toHaveProperty('checked', true);
    release();
    await waitFor(() => expect(countLine()).toBe('40 of 40 moves · 4 enabled for reminders'));
    const stored = (name: string) => repository.stored.exercises.find((m) => m.name === name)?.enabled;
    expect([stored('Push-ups'), stored('Goblet squats')]).toEqual([false, true]);
    expect(squats.getAttribute('aria-disabled')).toBeNull();
  });
});

describe('the selection panel', () => {
  it('shows the starter moves in catalogue order and is changed only while the edits differ', async () => {
    const { user } = await openMoves();
    expect(textOf('.move-selection .small')).toContain('Each enabled move starts with weight 1.');
    expect(isDisabled(saveSelectionButton())).toBe(true);

    await user.selectOptions(modeList(), 'ordered');
    expect(orderNames()).toEqual(['Kettlebell swings', 'Goblet squats', 'EXO cycle', 'Push-ups', 'A little walk']);
    expect([...document.querySelectorAll('.order-number')].map((n) => n.textContent)).toEqual(['1', '2', '3', '4', '5']);
    expect(screen.getByRole('button', { name: 'Move Kettlebell swings earlier' })).toHaveProperty('disabled', true);
    expect(screen.getByRole('button', { name: 'Move Kettlebell swings later' })).toHaveProperty('disabled', false);
    expect(screen.getByRole('button', { name: 'Move A little walk later' })).toHaveProperty('disabled', true);
    expect(isDisabled(saveSelectionButton())).toBe(false);

    await user.selectOptions(modeList(), 'random');
    expect(isDisabled(saveSelectionButton())).toBe(true);
    await user.selectOptions(modeList(), 'ordered');
    await user.click(screen.getByRole('button', { name: 'Move Goblet squats earlier' }));
    await user.selectOptions(modeList(), 'random');
    expect(isDisabled(saveSelectionButton())).toBe(false);
    await user.selectOptions(modeList(), 'ordered');
    await user.click(screen.getByRole('button', { name: 'Move Goblet squats later' }));
    expect(orderNames().slice(0, 2)).toEqual(['Kettlebell swings', 'Goblet squats']);
    await user.selectOptions(modeList(), 'random');
    expect(isDisabled(saveSelectionButton())).toBe(true);
  });

  it('exchanges only the two enabled moves around a disabled one and saves the whole order', async () => {
    const moves = [move('a', 'A', true), move('b', 'B', false), move('c', 'C', true)];
    const selection = { mode: 'ordered' as const, order: ['a', 'b', 'c'] };
    const { user, repository } = await openMoves(stateWith({ exercises: moves, selection }));
    expect(orderNames()).toEqual(['A', 'C']);

    await user.click(screen.getByRole('button', { name: 'Move C earlier' }));
    expect(orderNames()).toEqual(['C', 'A']);
    await user.click(saveSelectionButton());
    await waitFor(() => expect(statusLine()).toBe('Exercise selection saved.'));
    expect(repository.stored.selection).toEqual({ mode: 'ordered', order: ['c', 'b', 'a'] });
    expect(isDisabled(saveSelectionButton())).toBe(true);
  });

  it('keeps unsaved edits when a reload brings the same moves and selection in another order', async () => {
    const { user, repository, services } = await openMoves();
    await user.selectOptions(modeList(), 'ordered');
    await user.click(screen.getByRole('button', { name: 'Move Goblet squats earlier' }));
    const edited = orderNames();
    repository.stored.exercises = [...repository.stored.exercises].reverse();
    repository.stored.selection = { order: repository.stored.selection.order, mode: repository.stored.selection.mode };
    const syncs = services.syncs.length;
    await act(async () => void window.dispatchEvent(new Event('focus')));
    // The reload has reached the state once the reminder step has seen it.
    await waitFor(() => expect(services.syncs.length).toBeGreaterThan(syncs));
    expect(services.syncs.at(-1)!.exercises[0].id).toBe(repository.stored.exercises[0].id);
    expect(modeList()).toHaveProperty('value', 'ordered');
    expect(orderNames()).toEqual(edited);
    expect(isDisabled(saveSelectionButton())).toBe(false);
  });

  it('says when no move is enabled', async () => {
    const { user } = await openMoves(stateWith({ exercises: [move('a', 'A', false)] }));
    await user.selectOptions(modeList(), 'ordered');
    expect(orderNames()).toEqual([]);
    expect(within(selectionPanel()).getByText('Enable some moves below to build your order.')).toBeTruthy();
  });

  it('refuses to save over a selection changed elsewhere, then shows the stored one', async () => {
    const { user, repository } = await openMoves();
    await user.selectOptions(modeList(), 'ordered');
    await user.click(screen.getByRole('button', { name: 'Move EXO cycle earlier' }));
    const enabled = repository.stored.exercises.filter((move) => move.enabled).reverse();
    const elsewhere = { mode: 'ordered' as const, order: enabled.map((move) => move.id) };
    repository.stored.selection = elsewhere;

    await user.click(saveSelectionButton());
    await waitFor(() => expect(pageAlert()).toBe(conflictText));
    expect(repository.stored.selection).toEqual(elsewhere);
    // The failed save reads the store again: the panel is made afresh with what the other device saved.
    await waitFor(() => expect(orderNames()).toEqual(enabled.map((move) => move.name)));
    expect(modeList()).toHaveProperty('value', 'ordered');
    expect(statusLine()).toBeNull();
  });

  it('keeps an order edited after a refused save when the read that follows shows the stored one', async () => {
    const { user, repository, services } = await openMoves();
    await user.selectOptions(modeList(), 'ordered');
    await user.click(screen.getByRole('button', { name: 'Move EXO cycle earlier' }));
    const enabled = repository.stored.exercises.filter((move) => move.enabled).reverse();
    repository.stored.selection = { mode: 'ordered' as const, order: enabled.map((move) => move.id) };
    repository.holdLoads();
    await user.click(saveSelectionButton());
    await waitFor(() => expect(pageAlert()).toBe(conflictText));
    await waitFor(() => expect(repository.heldLoadCount).toBe(1));

    await user.click(screen.getByRole('button', { name: 'Move Push-ups earlier' }));
    const edited = orderNames();
    const syncs = services.syncs.length;
    await act(async () => repository.releaseLoadAt(0));
    await waitFor(() => expect(services.syncs.length).toBeGreaterThan(syncs));
    expect(orderNames()).toEqual(edited);
    expect(isDisabled(saveSelectionButton())).toBe(false);
  });
});

describe('the move dialog', () => {
  const dialog = () => screen.getByRole('dialog');
  const field = (label: string) => within(dialog()).getByLabelText(label, { exact: false }) as HTMLInputElement;

  /** My moves with the Push-ups dialog open and its amount changed. */
  async function editPushUpsAmount(amount: string) {
    const opened = await openMoves();
    const card = screen.getByRole('heading', { name: 'Push-ups' }).closest('article')!;
    await opened.user.click(within(card).getByRole('button', { name: /Edit move/ }));
    await opened.user.clear(field('Amount'));
    await opened.user.type(field('Amount'), amount);
    return opened;
  }

  it('adds a move with the defaults, trims its name and opens it again as “Edit move”', async () => {
    const { user, repository } = await openMoves();
    await user.click(screen.getByRole('button', { name: 'Add a move' }));
    expect(screen.getByRole('dialog', { name: 'Add a move' })).toBeTruthy();
    expect([field('Amount').value, field('Unit').value, field('Category').value, field('Random weight').value]).toEqual([
      '10',
      'reps',
      'Other',
      '1',
    ]);
    expect(field('Include in reminders').checked).toBe(true);
    expect(field('Unit').getAttribute('list')).toBe('units');

    await user.type(field('Move name'), '  Stair climb  ');
    await user.click(within(dialog()).getByRole('button', { name: 'Save move' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(statusLine()).toBe('Move saved.');
    const saved = repository.stored.exercises.find((m) => m.name === 'Stair climb')!;
    expect(saved).toMatchObject({ amount: 10, unit: 'reps', enabled: true, tip: '', category: 'Other', weight: 1 });
    expect(cardNames('Other')).toEqual(['Stair climb']);
    expect(countLine()).toBe('41 of 41 moves · 6 enabled for reminders');

    const card = screen.getByRole('heading', { name: 'Stair climb' }).closest('article')!;
    await user.click(within(card).getByRole('button', { name: /Edit move/ }));
    expect(screen.getByRole('dialog', { name: 'Edit move' })).toBeTruthy();
  });

  it.each([
    ['a name of blanks only', 'Move name', '   '],
    ['a name of 161 characters', 'Move name', 'x'.repeat(161)],
    ['a unit of blanks only', 'Unit', '  '],
    ['an amount of 0', 'Amount', '0'],
    ['an amount above 100,000', 'Amount', '100001'],
    ['a weight of 11', 'Random weight', '11'],
    ['a fractional weight', 'Random weight', '2.5'],
    ['a note of 301 characters', 'A helpful note', 'y'.repeat(301)],
  ])('refuses %s with the validation sentence and writes nothing', async (_label, label, value) => {
    const { user, repository } = await openMoves();
    await user.click(screen.getByRole('button', { name: 'Add a move' }));
    fireEvent.change(field('Move name'), { target: { value: 'Plank' } });
    fireEvent.change(field(label), { target: { value } });
    // The form's own constraints stop these first; the validator must hold too.
    fireEvent.submit(dialog().querySelector('form')!);

    await waitFor(() => expect(within(dialog()).getByRole('alert').textContent).toBe(validationText));
    // Told once: the page's own line stays empty while the dialog says it.
    expect(pageAlert()).toBeNull();
    expect(repository.stored.exercises).toHaveLength(40);
  });

  it('keeps the dialog opened while an earlier save still ran, with what was typed in it', async () => {
    const { user, repository } = await openMoves();
    const release = repository.holdNextSave();
    const card = screen.getByRole('heading', { name: 'Push-ups' }).closest('article')!;
    await user.click(within(card).getByRole('button', { name: /Edit move/ }));
    await user.click(within(dialog()).getByRole('button', { name: 'Save move' }));
    await user.click(within(dialog()).getByRole('button', { name: 'Close' }));
    await user.click(screen.getByRole('button', { name: 'Add a move' }));
    await user.type(field('Move name'), 'Stair climb');
    release();
    await waitFor(() => expect(statusLine()).toBe('Move saved.'));
    expect(screen.getByRole('dialog', { name: 'Add a move' })).toBeTruthy();
    expect(field('Move name').value).toBe('Stair climb');
  });

  it('refuses a field changed elsewhere too, shows it as stored with the other edits kept, and saves them next', async () => {
    const { user, repository } = await editPushUpsAmount('45');
    await user.type(field('A helpful note'), ' Slowly.');
    const typedTip = field('A helpful note').value;
    const shown = repository.stored.exercises.find((m) => m.id === 'starter-3')!;
    const elsewhere = { ...shown, amount: 40, enabled: false };
    repository.stored.exercises = repository.stored.exercises.map((m) => (m.id === shown.id ? elsewhere : m));

    await user.click(within(dialog()).getByRole('button', { name: 'Save move' }));
    await waitFor(() =>
      expect(within(dialog()).getByRole('alert').textContent).toBe('This move changed on another device. Reopen it before saving again.'),
    );
    expect([field('Amount').value, field('A helpful note').value, field('Include in reminders').checked]).toEqual(['40', typedTip, false]);

    await user.click(within(dialog()).getByRole('button', { name: 'Save move' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(repository.stored.exercises.find((m) => m.id === shown.id)).toEqual({ ...elsewhere, tip: typedTip });
  });

  it('keeps what the user typed while a refused save was under way, in the refused field and in the others', async () => {
    const { user, repository } = await editPushUpsAmount('45');
    const shown = repository.stored.exercises.find((m) => m.id === 'starter-3')!;
    repository.stored.exercises = repository.stored.exercises.map((m) => (m.id === shown.id ? { ...shown, amount: 40, weight: 4 } : m));

    const release = repository.holdNextSave();
    await user.click(within(dialog()).getByRole('button', { name: 'Save move' }));
    // Typed while the save is under way.
    await user.clear(field('Amount'));
    await user.type(field('Amount'), '50');
    await user.clear(field('Random weight'));
    await user.type(field('Random weight'), '7');
    release();
    await waitFor(() =>
      expect(within(dialog()).getByRole('alert').textContent).toBe('This move changed on another device. Reopen it before saving again.'),
    );
    expect([field('Amount').value, field('Random weight').value]).toEqual(['50', '7']);
  });

  it('saves a field changed again after its save could not be confirmed but landed', async () => {
    const { user, repository } = await editPushUpsAmount('45');
    const save = repository.save.bind(repository);
    repository.save = async (request) => {
      await save(request);
      throw new CloudUnconfirmed();
    };
    await user.click(within(dialog()).getByRole('button', { name: 'Save move' }));
    await waitFor(() => expect(within(dialog()).getByRole('alert').textContent).toBe(unconfirmedText));
    repository.save = save;

    await user.clear(field('Amount'));
    await user.type(field('Amount'), '50');
    await user.click(within(dialog()).getByRole('button', { name: 'Save move' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(repository.stored.exercises.find((m) => m.id === 'starter-3')).toMatchObject({ amount: 50 });
  });

  it('edits a catalogue move under its own id, keeping fields the form does not show', async () => {
    const imported = { ...exerciseCatalogue[0], sourceKey: 'slatebook:swings' };
    const { user, repository } = await openMoves(stateWith({ exercises: [imported, ...exerciseCatalogue.slice(1)] }));
    const card = screen.getByRole('heading', { name: 'Kettlebell swings' }).closest('article')!;
    await user.click(within(card).getByRole('button', { name: /Edit move/ }));
    expect(screen.getByRole('dialog', { name: 'Edit move' })).toBeTruthy();

    await user.clear(field('Amount'));
    await user.type(field('Amount'), '12.5');
    await user.clear(field('Random weight'));
    await user.type(field('Random weight'), '3');
    await user.selectOptions(field('Category'), 'Full body / conditioning');
    await user.click(field('Include in reminders'));
    await user.click(within(dialog()).getByRole('button', { name: 'Save move' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());

    expect(repository.stored.exercises.find((m) => m.id === 'starter-0')).toEqual({
      ...imported,
      amount: 12.5,
      weight: 3,
      category: 'Full body / conditioning',
      enabled: false,
    });
    const moved = screen.getByRole('heading', { name: 'Kettlebell swings' }).closest('article')!;
    expect(moved.closest('section')?.getAttribute('aria-label')).toBe('Full body / conditioning');
    expect(moved.querySelector('.small')?.textContent).toBe('Random weight 3');
  });
});
