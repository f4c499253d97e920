import { doc, getDoc, setLogLevel } from 'firebase/firestore/lite';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { userMessageFor } from '../app/userMessage';
import { applyDayAction, daySentences, minuteMs, restartCountdown } from '../domain/day';
import { defaultPreferences } from '../domain/defaults';
import { activityGoneSentence } from '../domain/failure';
import type { Activity, AppState, Day, Exercise, ExerciseSelection, Preferences } from '../domain/records';
import { CloudTimeout, cloudTimeoutMs, unconfirmedText, unreachableText } from './cloudFailure';
import type { CloudClient } from './cloudClient';
import { CloudRepository } from './repository';
import type { Fault, FaultProxy } from './testing/faultProxy';
import { closeTwoDevices, openTwoDevices, type TwoDevices } from './testing/twoDevices';

// One account on two devices: this one reaches the document store through a
// proxy that fails on request, the other one directly.
const shortTimeoutMs = 1500;
// The library logs every failed request; these tests fail them on purpose.
setLogLevel('silent');

let devices: TwoDevices;
let proxy: FaultProxy;
let thisClient: CloudClient;
let otherClient: CloudClient;
let uid: string;

beforeEach(async () => {
  devices = await openTwoDevices();
  ({ proxy, thisClient, otherClient, uid } = devices);
});

afterEach(() => closeTwoDevices(devices));

const thisDevice = (timeoutMs = cloudTimeoutMs) => new CloudRepository(uid, { db: thisClient.db, deviceId: 'this-device', now: Date.now, timeoutMs });
const otherDevice = () => new CloudRepository(uid, { db: otherClient.db, deviceId: 'other-device', now: Date.now });

async function stored(path: string): Promise<Record<string, unknown> | undefined> {
  return (await getDoc(doc(otherClient.db, 'people', uid, path))).data();
}

const startDay = (interval = 60, device = 'this-device'): Day => applyDayAction(null, 'start', interval, device, undefined, Date.now());

function activity(overrides: Partial<Activity> = {}): Activity {
  return {
    id: crypto.randomUUID(),
    exerciseId: null,
    name: 'A little walk',
    amount: 5,
    unit: 'minutes',
    at: new Date(Date.now() - minuteMs).toISOString(),
    status: 'done',
    note: '',
    ...overrides,
  };
}

/** How a promise failed. */
async function failureOf(work: Promise<unknown>): Promise<unknown> {
  try {
    await work;
  } catch (failure) {
    return failure;
  }
  throw new Error('it did not fail');
}

/** The sentence the user reads for the way a promise failed. */
async function failureText(work: Promise<unknown>): Promise<string> {
  return userMessageFor(await failureOf(work));
}

const preferences = (changes: Partial<Preferences>): Preferences => ({ ...defaultPreferences(), onboarding: false, ...changes });
const ownMove = (changes: Partial<Exercise> = {}): Exercise => ({ id: 'own-move', name: 'Wall sit', amount: 30, unit: 'seconds', enabled: true, tip: '', ...changes });

describe('when the document store cannot be reached', () => {
  const actions: Array<[string, (repository: CloudRepository) => Promise<unknown>]> = [
    ['a read', (repository) => repository.load()],
    ['a day start', (repository) => repository.save({ collection: 'days', value: startDay(), expected: null })],
    ['a new activity', (repository) => repository.save({ collection: 'activities', value: activity() })],
    ['a move switch', (repository) => repository.switchMove({ id: 'starter-1', name: 'Goblet squats', amount: 10, unit: 'reps', enabled: true, tip: '' }, false)],
    ['the set-up card’s dismissal', (repository) => repository.dismissOnboarding()],
  ];
  const faults: Fault[] = ['refuse', 'hold'];

  it.each(faults.flatMap((fault) => actions.map(([name, action]) => ({ fault, name, action }))))(
    '$name ends with the connection sentence when connections are met with "$fault", and works once the store is back',
    async ({ fault, action }) => {
      proxy.set(fault);
      expect(await failureText(action(thisDevice(shortTimeoutMs)))).toBe(unreachableText);
      proxy.set('pass');
      await action(thisDevice());
    },
  );
});

describe('when the answer to a day write is lost after the write landed', () => {
  it.each([
    { name: 'a day start', change: (day: Day | null) => ({ next: startDay(), expected: day, activity: null }) },
    {
      name: 'a break',
      change: (day: Day | null) => ({ next: applyDayAction(day, 'break', 60, 'this-device', undefined, Date.now()), expected: day, activity: null }),
    },
    {
      name: 'Done with its activity',
      change: (day: Day | null) => ({ next: { ...day!, nextDueActiveMs: day!.nextDueActiveMs + 60 * minuteMs }, expected: day, activity: activity() }),
    },
  ])('$name answers success and is stored once', async ({ name, change }) => {
    const repository = thisDevice();
    if (name !== 'a day start') await repository.save({ collection: 'days', value: startDay(), expected: null });
    const before = (await repository.load()).day;
    const { next, expected, activity: done } = change(before);

    const commitsBefore = proxy.count(':commit');
    proxy.once('loseAnswer', ':commit');
    if (done) await repository.complete(done, next, expected);
    else await repository.save({ collection: 'days', value: next, expected });

    // The lost commit and the library's second run.
    expect(proxy.count(':commit') - commitsBefore).toBeGreaterThanOrEqual(2);
    expect(await stored('settings/current')).toEqual({ dayId: next.id });
    expect(await stored(`days/${next.id}`)).toEqual(next);
    expect((await repository.load(false)).day).toEqual(next);
    if (done) expect((await otherDevice().load()).activities).toEqual([done]);
  });
});

describe('two devices of one account', () => {

  it('a day started from a screen showing 60 while the other device saved 30 counts to 30', async () => {
    const mine = thisDevice();
    const onScreen = await mine.load();
    await otherDevice().save({ collection: 'settings', value: preferences({ intervalMinutes: 30 }) });

    const day = applyDayAction(onScreen.day, 'start', onScreen.preferences.intervalMinutes, 'this-device', undefined, Date.now());
    await mine.save({ collection: 'days', value: day, expected: onScreen.day });

    expect(await stored(`days/${day.id}`)).toMatchObject({ nextDueActiveMs: 30 * minuteMs });
    const shown = await mine.load(false);
    expect(shown.day).toMatchObject({ id: day.id, nextDueActiveMs: 30 * minuteMs });
    expect(shown.preferences.intervalMinutes).toBe(30);
  });

  it('an edit of an activity the other device deleted is refused and writes nothing; a new one is still written', async () => {
    const mine = thisDevice();
    const opened = activity({ note: 'first' });
    await mine.save({ collection: 'activities', value: opened });
    await mine.load();
    await otherDevice().removeActivity(opened.id);

    expect(await failureText(mine.updateActivity({ ...opened, note: 'edited here' }))).toBe(activityGoneSentence);
    expect(await stored(`activities/${opened.id}`)).toBeUndefined();

    const edited = { ...activity(), note: 'kept' };
    await mine.save({ collection: 'activities', value: edited });
    await mine.updateActivity({ ...edited, note: 'changed' });
    expect(await stored(`activities/${edited.id}`)).toMatchObject({ note: 'changed' });
  });

  describe('a small change writes only what it changes', () => {
    it('dismissing the set-up card keeps the interval and phrase the other device saved, and the day as it was', async () => {
      const mine = thisDevice();
      const other = otherDevice();
      await other.save({ collection: 'settings', value: preferences({ intervalMinutes: 50, reminderPhrase: 'stretch' }) });
      const day = startDay(50, 'other-device');
      await other.save({ collection: 'days', value: day, expected: null });
      await mine.load();
      const saved = preferences({ intervalMinutes: 30, reminderPhrase: 'walk' });
      await other.save({ collection: 'settings', value: saved });
      const dayAfterSave = await stored(`days/${day.id}`);

      await mine.dismissOnboarding();

      expect(await stored('settings/preferences')).toEqual({ ...saved, onboarding: true });
      expect(await stored(`days/${day.id}`)).toEqual(dayAfterSave);
      expect((await mine.load(false)).preferences).toEqual({ ...saved, onboarding: true });
    });

    it('a move’s switch keeps the amount the other device saved', async () => {
      const own: Exercise = { id: crypto.randomUUID(), name: 'Wall sit', amount: 33, unit: 'reps', enabled: true, tip: '' };
      const other = otherDevice();
      await other.save({ collection: 'exercises', value: own });
      const mine = thisDevice();
      const shown = (await mine.load()).exercises.find((move) => move.id === own.id)!;
      await other.save({ collection: 'exercises', value: { ...own, amount: 40, name: 'Wall sit, longer' } });

      await mine.switchMove(shown, false);

      expect(await stored(`exercises/${own.id}`)).toEqual({ ...own, amount: 40, name: 'Wall sit, longer', enabled: false });
      expect((await mine.load(false)).exercises.find((move) => move.id === own.id)).toMatchObject({ amount: 40, enabled: false });
    });

    it('a switch of a catalogue move never stored writes the move as shown', async () => {
      const mine = thisDevice();
      const squats = (await mine.load()).exercises.find((move) => move.id === 'starter-1')!;
      await mine.switchMove(squats, false);
      expect(await stored('exercises/starter-1')).toEqual({ ...squats, enabled: false });
      expect((await otherDevice().load()).exercises.find((move) => move.id === 'starter-1')).toEqual({ ...squats, enabled: false });
    });

    it('a Settings save that writes the stored interval neither restarts the count nor moves the reminders', async () => {
      const other = otherDevice();
      const day = startDay(60, 'other-device');
      await other.save({ collection: 'days', value: day, expected: null });
      await other.save({ collection: 'settings', value: preferences({ intervalMinutes: 30 }) });
      const dayAfterSave = await stored(`days/${day.id}`);
      const mine = thisDevice();
      const onScreen = await mine.load();

      await mine.save({ collection: 'settings', value: { ...onScreen.preferences, reminderPhrase: 'walk', onboarding: true } });

      expect(await stored(`days/${day.id}`)).toEqual(dayAfterSave);
      expect(dayAfterSave).toMatchObject({ reminderDevice: 'other-device' });
    });
  });
});

describe('a change the page gave up on', () => {
  type Write = (repository: CloudRepository, value: number) => Promise<unknown>;
  const saveInterval: Write = (repository, minutes) => repository.save({ collection: 'settings', value: preferences({ intervalMinutes: minutes }) });
  const storedInterval = async () => (await stored('settings/preferences'))?.intervalMinutes;
  const saveMoveAmount: Write = (repository, amount) => repository.save({ collection: 'exercises', value: ownMove({ amount }) });
  const storedMoveAmount = async () => (await stored('exercises/own-move'))?.amount;
  const cases = [
    { change: 'a Settings save', silentFrom: 'its first read', stallOn: '', told: unreachableText, write: saveInterval, read: storedInterval },
    { change: 'a Settings save', silentFrom: 'its commit', stallOn: ':commit', told: unconfirmedText, write: saveInterval, read: storedInterval },
    { change: 'a move’s save', silentFrom: 'its first read', stallOn: '', told: unreachableText, write: saveMoveAmount, read: storedMoveAmount },
    { change: 'a move’s save', silentFrom: 'its commit', stallOn: ':commit', told: unconfirmedText, write: saveMoveAmount, read: storedMoveAmount },
  ];

  const named = '$change silent from $silentFrom, then saved again, keeps the later value when the stalled request arrives';
  it.each(cases)(named, async ({ stallOn, told, write, read }) => {
    await write(thisDevice(), 50);
    if (stallOn) proxy.once('stall', stallOn);
    else proxy.set('stall');
    const givenUp = await failureOf(write(thisDevice(shortTimeoutMs), 40));
    proxy.set('pass');
    expect(givenUp).toBeInstanceOf(CloudTimeout);
    expect(userMessageFor(givenUp)).toBe(told);

    await write(thisDevice(), 45);
    proxy.release();
    await (givenUp as CloudTimeout).ended;

    expect(await read()).toBe(45);
  });
});

describe('a change whose answer is lost, after which the network refuses every connection', () => {
  it('could not be confirmed, and the first read once the network is back shows it stored', async () => {
    // A limit the library's tries and pauses stay well within: they end the change, not the limit.
    const repository = thisDevice(10 * cloudTimeoutMs);
    await repository.load();
    const readsBefore = proxy.count(':batchGet');
    proxy.once('loseAnswer', ':commit', 'refuse');

    const failure = await failureOf(repository.save({ collection: 'settings', value: preferences({ intervalMinutes: 40 }) }));

    expect(userMessageFor(failure)).toBe(unconfirmedText);
    // Its two reads, then the library's later tries, refused.
    expect(proxy.count(':batchGet') - readsBefore).toBeGreaterThan(2);
    expect(await stored('settings/preferences')).toMatchObject({ intervalMinutes: 40 });
    proxy.set('pass');
    expect((await repository.load()).preferences.intervalMinutes).toBe(40);
  }, 60_000);
});

describe('the states a repository answers', () => {
  /** A read of the store whose requests the store answers now and the page gets once the proxy lets them go. */
  async function heldRead<T>(read: () => Promise<T>, requests = 5) {
    proxy.set('stallAnswer');
    const reading = read();
    await vi.waitFor(() => expect(proxy.stalled()).toBe(requests), { timeout: 10_000 });
    proxy.set('pass');
    return { reading };
  }
  const fullRead = (repository: CloudRepository) => heldRead(() => repository.loadVersioned(true));

  it('rank a copy of the cache taken while a read of the store ran below that read’s answer', async () => {
    const repository = thisDevice();
    await repository.load();
    await otherDevice().save({ collection: 'settings', value: preferences({ intervalMinutes: 25 }) });
    const { reading } = await fullRead(repository);

    const copied = await repository.loadVersioned(false);
    proxy.release();
    const read = await reading;

    expect([copied.state.preferences.intervalMinutes, read.state.preferences.intervalMinutes]).toEqual([60, 25]);
    expect(read.version).toBeGreaterThan(copied.version);
  });

  it('keep what a later read brought when an earlier one answers after it with older records', async () => {
    const repository = thisDevice();
    await repository.load();
    const { reading } = await fullRead(repository);
    await otherDevice().save({ collection: 'settings', value: preferences({ intervalMinutes: 25 }) });
    const later = await repository.loadVersioned(true);

    proxy.release();
    const earlier = await reading;

    expect([later.state.preferences.intervalMinutes, earlier.state.preferences.intervalMinutes]).toEqual([25, 25]);
    expect(earlier.version).toBeGreaterThan(later.version);
    expect((await repository.load(false)).preferences.intervalMinutes).toBe(25);
  });

  describe('keep the day and preferences of the later of a full read and a reminder read', () => {
    /** Both devices read; the other starts a day with a new interval while this one's `earlier` read is held. */
    async function readsAcrossAnotherDevice(
      earlier: (repository: CloudRepository) => Promise<{ reading: Promise<unknown> }>,
      later: (repository: CloudRepository) => Promise<unknown>,
    ) {
      const repository = thisDevice();
      await repository.load();
      const { reading } = await earlier(repository);
      const other = otherDevice();
      await other.save({ collection: 'settings', value: preferences({ intervalMinutes: 25 }) });
      await other.save({ collection: 'days', value: startDay(25, 'other-device'), expected: null });
      await later(repository);
      proxy.release();
      await reading;
      const { day, preferences: shown } = await repository.load(false);
      return [day?.status, shown.intervalMinutes];
    }

    it.each([
      {
        name: 'a full read begun before a reminder read answers after it',
        earlier: fullRead,
        later: (repository: CloudRepository) => repository.readReminderState(),
      },
      {
        name: 'a reminder read begun before a full read answers after it',
        earlier: (repository: CloudRepository) => heldRead(() => repository.readReminderState(), 2),
        later: (repository: CloudRepository) => repository.load(),
      },
    ])('$name', async ({ earlier, later }) => {
      expect(await readsAcrossAnotherDevice(earlier, later)).toEqual(['working', 25]);
    });
  });
});

describe('a slow store that keeps answering', () => {
  it('is waited for through every round trip of an action, however long the action takes in all', async () => {
    // Each answer comes well within the limit; the break's read and write take several of them.
    const repository = thisDevice(2500);
    await repository.save({ collection: 'days', value: startDay(), expected: null });
    proxy.set('late');

    const fresh = await repository.load();
    const onBreak = applyDayAction(fresh.day, 'break', 60, 'this-device', undefined, Date.now());
    await repository.save({ collection: 'days', value: onBreak, expected: fresh.day });

    expect(await stored(`days/${onBreak.id}`)).toMatchObject({ status: 'break' });
  });
});

describe('Done on one device and Skip on the other for the same reminder', () => {
  it('tells the later one that the day changed on another device, and stores only the first answer', async () => {
    const mine = thisDevice();
    await mine.save({ collection: 'days', value: startDay(), expected: null });
    const day = (await mine.load()).day!;
    // Both answer the same reminder at the same moment: the same next countdown.
    const next = restartCountdown(day, 60, Date.now());
    const skipped = activity({ status: 'skipped' });
    await otherDevice().complete(skipped, next, day);

    expect(await failureText(mine.complete(activity({ status: 'done' }), next, day))).toBe(daySentences.changedElsewhere);
    expect((await otherDevice().load()).activities).toEqual([skipped]);
  });
});

describe('a read that began before a write of this device ended', () => {
  const squats: Exercise = { id: 'starter-1', name: 'Goblet squats', amount: 10, unit: 'reps', enabled: true, tip: '' };
  const logged = activity();
  interface ReadAcrossCase {
    write: string;
    run: (repository: CloudRepository) => Promise<unknown>;
    shows: (state: AppState) => unknown;
    expected: unknown;
  }
  const cases: ReadAcrossCase[] = [
    {
      write: 'a move switched off',
      run: (repository) => repository.switchMove(squats, false),
      shows: (state) => state.exercises.find((move) => move.id === squats.id)?.enabled,
      expected: false,
    },
    {
      write: 'an activity logged',
      run: (repository) => repository.save({ collection: 'activities', value: logged }),
      shows: (state) => state.activities.some((entry) => entry.id === logged.id),
      expected: true,
    },
    {
      write: 'a day started',
      run: (repository) => repository.save({ collection: 'days', value: { ...startDay(), id: 'started-meanwhile' }, expected: null }),
      shows: (state) => state.day?.id,
      expected: 'started-meanwhile',
    },
  ];

  /** A read whose answers the store gives before `write` and the page gets after it. */
  async function readAcross(repository: CloudRepository, write: () => Promise<unknown>): Promise<AppState> {
    proxy.set('stallAnswer');
    const reading = repository.load();
    // The five requests of a read, answered by the store and held.
    await vi.waitFor(() => expect(proxy.stalled()).toBe(5), { timeout: 10_000 });
    proxy.set('pass');
    await write();
    proxy.release();
    return reading;
  }

  it.each(cases)('shows $write, in its own answer and on the next screen', async ({ run, shows, expected }) => {
    const repository = thisDevice();
    await repository.load();

    const answered = await readAcross(repository, () => run(repository));

    expect(shows(answered)).toEqual(expected);
    expect(shows(await repository.load(false))).toEqual(expected);
  });

  it('keeps a read given up on from replacing what a later write left', async () => {
    const repository = thisDevice(shortTimeoutMs);
    await repository.load();
    proxy.set('stallAnswer');
    const givenUp = await failureOf(repository.load());
    proxy.set('pass');
    await repository.switchMove(squats, false);
    proxy.release();
    await (givenUp as CloudTimeout).ended;
    expect((await repository.load(false)).exercises.find((move) => move.id === squats.id)?.enabled).toBe(false);
  });

  it('opens the Move dialog with the move as switched, so its save keeps it off', async () => {
    const repository = thisDevice();
    await repository.load();
    await readAcross(repository, () => repository.switchMove(squats, false));

    const shown = (await repository.load(false)).exercises.find((move) => move.id === squats.id)!;
    await repository.save({ collection: 'exercises', value: { ...shown, amount: 12 } });

    expect(await stored('exercises/starter-1')).toMatchObject({ amount: 12, enabled: false });
  });
});

describe('when the answer to a move order is lost after it landed', () => {
  it('answers success, as its own order is found stored', async () => {
    const repository = thisDevice();
    const shown = (await repository.load()).selection;
    const wanted: ExerciseSelection = { mode: 'ordered', order: ['starter-2', 'starter-1'] };

    const commitsBefore = proxy.count(':commit');
    proxy.once('loseAnswer', ':commit');
    await repository.save({ collection: 'selection', value: wanted, expected: shown });

    expect(proxy.count(':commit') - commitsBefore).toBeGreaterThanOrEqual(2);
    expect(await stored('settings/exerciseSelection')).toEqual(wanted);
    expect((await repository.load(false)).selection).toEqual(wanted);
  });
});

describe('an import that meets a fault', () => {
  const records = (count: number) => ({
    exercises: [ownMove({ id: 'import-move', sourceKey: 'move' })],
    activities: Array.from({ length: count - 1 }, (_, i) => activity({ id: `import-activity-${i}`, sourceKey: `activity-${i}` })),
  });
  const storedCount = async () => {
    const state = await otherDevice().load();
    return state.activities.length + state.exercises.filter((move) => move.id === 'import-move').length;
  };

  /** Runs the import; `afterSlice` hears each slice stored, with the count stored so far. */
  async function importing(repository: CloudRepository, count: number, afterSlice: (storedSoFar: number) => void = () => undefined) {
    const heard: number[] = [];
    const outcome = repository.import(records(count), (added) => {
      heard.push(added);
      afterSlice(heard.reduce((sum, each) => sum + each, 0));
    });
    return { outcome, heard };
  }

  it('tells of the slices stored before a slice that gets no answer, and a second import adds only the rest', async () => {
    // Long enough for a slice of 100 records to be read and stored on a loaded machine.
    const { outcome, heard } = await importing(thisDevice(5000), 250, (storedSoFar) => {
      if (storedSoFar === 200) proxy.set('hold');
    });
    expect(userMessageFor(await failureOf(outcome))).toBe(unreachableText);
    expect(heard).toEqual([100, 100]);
    expect(await storedCount()).toBe(200);

    proxy.set('pass');
    expect(await thisDevice().import(records(250))).toBe(50);
  });

  it('counts a slice whose answer was lost once its second run finds the records stored', async () => {
    const commitsBefore = proxy.count(':commit');
    proxy.once('loseAnswer', ':commit');
    const { outcome, heard } = await importing(thisDevice(), 150);

    expect(await outcome).toBe(150);
    expect(heard).toEqual([100, 50]);
    // The lost commit, the first slice's second run, and the second slice.
    expect(proxy.count(':commit') - commitsBefore).toBeGreaterThanOrEqual(3);
    expect(await storedCount()).toBe(150);
  });

  it('does not count records another import stored between the runs of a slice', async () => {
    // This import's first commit is held after its reads while the other device stores part of the same history:
    // the store refuses the commit, and only what the next run writes is this import's own.
    proxy.once('stall', ':commit');
    const { outcome } = await importing(thisDevice(), 150);
    await vi.waitFor(() => expect(proxy.stalled()).toBe(1), { timeout: 10_000 });
    expect(await otherDevice().import(records(40))).toBe(40);
    proxy.release();

    expect(await outcome).toBe(110);
    expect(await storedCount()).toBe(150);
  });

  it('two imports of the same history at once each count only what they stored, together all that is stored', async () => {
    // This device's first slice lands; its second commit is held while the other device imports the whole history.
    let slicesStored = 0;
    const { outcome } = await importing(thisDevice(), 250, () => {
      slicesStored += 1;
      if (slicesStored === 1) proxy.once('stall', ':commit');
    });
    await vi.waitFor(() => expect(proxy.stalled()).toBe(1), { timeout: 20_000 });
    const otherCount = await otherDevice().import(records(250));
    proxy.release();
    const thisCount = await outcome;

    expect([thisCount, otherCount]).toEqual([100, 150]);
    expect(await storedCount()).toBe(250);
  });

  it('answers the count when every slice is stored and only the read after them fails, and shows the records', async () => {
    const repository = thisDevice();
    await repository.load();
    // The slices read and write single documents; only the read of the whole account queries.
    proxy.once('refuse', ':runQuery');

    expect(await repository.import(records(150))).toBe(150);
    const shown = await repository.load(false);
    expect(shown.activities).toHaveLength(149);
    expect(shown.exercises.some((move) => move.id === 'import-move')).toBe(true);
    expect(await repository.import(records(150))).toBe(0);
  });
});

describe('leaving the account while a write waits for the store', () => {
  it('sends nothing once its reads are answered, and a new session of the same account writes', async () => {
    const left = thisDevice();
    await left.save({ collection: 'days', value: startDay(), expected: null });
    const working = (await left.load()).day!;
    const ended = applyDayAction(working, 'end', 60, 'this-device', undefined, Date.now());
    const commitsBefore = proxy.count(':commit');
    proxy.set('stall');
    const ending = left.save({ collection: 'days', value: ended, expected: working });
    await vi.waitFor(() => expect(proxy.stalled()).toBeGreaterThan(0), { timeout: 10_000 });

    left.close();
    proxy.set('pass');
    proxy.release();
    await failureOf(ending);

    expect(proxy.count(':commit')).toBe(commitsBefore);
    expect(await stored(`days/${working.id}`)).toEqual(working);
    const next = thisDevice();
    await next.save({ collection: 'days', value: ended, expected: working });
    expect(await stored(`days/${working.id}`)).toMatchObject({ status: 'ended' });
  });
});
