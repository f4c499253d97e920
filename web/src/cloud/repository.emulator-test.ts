import { collection, doc, getDoc, getDocs, setDoc, writeBatch } from 'firebase/firestore/lite';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defaultAppState, defaultSelection } from '../domain/defaults';
import type { Activity, Day, Exercise, ExerciseSelection, Preferences } from '../domain/records';
import { ValidationError } from '../domain/validation';
import { registerAccount } from './account';
import type { CloudClient } from './cloudClient';
import { CloudRepository } from './repository';
import { closeClient, emulatorClient, freshEmail } from './testing/emulatorClient';

const daySentence = 'Your day changed on another device. Reopen Today to review it before trying again.';
const selectionSentence = 'Your exercise selection changed on another device. Reopen My moves before saving again.';
const intervalSentence = 'Choose an interval from 5 to 240 minutes.';

const minute = 60_000;
const now = Date.parse('2026-03-02T10:00:00.000Z');
const iso = (ms: number) => new Date(ms).toISOString();

let client: CloudClient;
let uid: string;
const otherClients: CloudClient[] = [];

/** This user's repository as a device with its own cache would hold it. */
function device(deviceId = 'this-device', db = client.db): CloudRepository {
  return new CloudRepository(uid, { db, deviceId, now: () => now });
}

/** The same user signed in on another device, with a client of its own. */
async function otherDevice(deviceId: string): Promise<CloudRepository> {
  const other = emulatorClient();
  otherClients.push(other);
  const { signInWithCredential, EmailAuthProvider } = await import('firebase/auth');
  await signInWithCredential(other.auth, EmailAuthProvider.credential(email, password));
  return device(deviceId, other.db);
}

async function stored(path: string): Promise<Record<string, unknown> | undefined> {
  return (await getDoc(doc(client.db, 'people', uid, path))).data();
}

async function storedIds(collectionName: string): Promise<string[]> {
  return (await getDocs(collection(client.db, 'people', uid, collectionName))).docs.map((d) => d.id);
}

function workingDay(overrides: Partial<Day> = {}): Day {
  return {
    id: crypto.randomUUID(),
    status: 'working',
    periods: [{ start: iso(now - 20 * minute), end: null }],
    changedAt: iso(now - 20 * minute),
    nextDueActiveMs: 60 * minute,
    reminderDevice: 'first-device',
    ...overrides,
  };
}

function activity(at: number, overrides: Partial<Activity> = {}): Activity {
  return {
    id: crypto.randomUUID(),
    exerciseId: 'starter-0',
    name: 'Kettlebell swings',
    amount: 10,
    unit: 'reps',
    at: iso(at),
    status: 'done',
    note: '',
    ...overrides,
  };
}

function move(overrides: Partial<Exercise> = {}): Exercise {
  return { id: crypto.randomUUID(), name: 'Wall sit', amount: 1, unit: 'minutes', enabled: true, tip: '', category: 'Squat', ...overrides };
}

let email: string;
const password = 'correct horse battery';

beforeEach(async () => {
  client = emulatorClient();
  email = freshEmail();
  await registerAccount(client.auth, email, password);
  uid = client.auth.currentUser!.uid;
});

afterEach(async () => {
  vi.restoreAllMocks();
  await Promise.all([client, ...otherClients.splice(0)].map(closeClient));
});

describe('load', () => {
  it('gives a new account the defaults: the catalogue, no activities, no day, default preferences and selection', async () => {
    const state = await device().load();
    expect(state).toEqual(defaultAppState());
    expect(state.exercises).toHaveLength(40);
  });

  it('reads the 500 newest activities, newest first', async () => {
    const activities = Array.from({ length: 501 }, (_, i) => activity(now - (501 - i) * minute));
    for (let start = 0; start < activities.length; start += 250) {
      const batch = writeBatch(client.db);
      for (const entry of activities.slice(start, start + 250)) batch.set(doc(client.db, 'people', uid, 'activities', entry.id), entry);
      await batch.commit();
    }
    const loaded = (await device().load()).activities;
    expect(loaded).toHaveLength(500);
    expect(loaded).toEqual(activities.slice(1).reverse());
  });

  it('lays stored moves over the catalogue and appends the user’s own', async () => {
    const own = move();
    await setDoc(doc(client.db, 'people', uid, 'exercises', 'starter-1'), { id: 'starter-1', enabled: false });
    await setDoc(doc(client.db, 'people', uid, 'exercises', own.id), own);
    const { exercises } = await device().load();
    expect(exercises).toHaveLength(41);
    expect(exercises[1]).toMatchObject({ id: 'starter-1', name: 'Goblet squats', enabled: false });
    expect(exercises[40]).toEqual(own);
  });

  it('reads a malformed stored selection as the default, and the next save replaces it', async () => {
    const stored = doc(client.db, 'people', uid, 'settings', 'exerciseSelection');
    await setDoc(stored, { mode: 'ordered', order: ['a', 'a'] });
    const repository = device();
    expect((await repository.load()).selection).toEqual(defaultSelection());
    const ordered: ExerciseSelection = { mode: 'ordered', order: ['starter-2', 'starter-1'] };
    await repository.save({ collection: 'selection', value: ordered, expected: defaultSelection() });
    expect((await getDoc(stored)).data()).toEqual(ordered);
  });

  it('answers from the cache without a request when not forced, and hands out copies', async () => {
    const repository = device();
    const first = await repository.load();
    first.exercises.length = 0;
    const requests = vi.spyOn(globalThis, 'fetch');
    const cached = await repository.load(false);
    expect(requests).not.toHaveBeenCalled();
    expect(cached).toEqual(defaultAppState());
  });

  it('reads a current-day pointer that names a missing day as no day', async () => {
    await setDoc(doc(client.db, 'people', uid, 'settings', 'current'), { dayId: 'vanished' });
    expect((await device().load()).day).toBeNull();
  });
});

describe('day writes', () => {
  it('starting a day writes its document and moves the pointer; the previous day stays', async () => {
    const repository = device();
    const first = workingDay();
    await repository.save({ collection: 'days', value: first, expected: null });
    const ended: Day = { ...first, status: 'ended', changedAt: iso(now - minute), periods: [{ start: first.periods[0].start, end: iso(now - minute) }] };
    await repository.save({ collection: 'days', value: ended, expected: first });
    const second = workingDay({ changedAt: iso(now), periods: [{ start: iso(now), end: null }] });
    await repository.save({ collection: 'days', value: second, expected: ended });

    expect(await stored('settings/current')).toEqual({ dayId: second.id });
    expect(await stored(`days/${first.id}`)).toEqual(ended);
    expect(await stored(`days/${second.id}`)).toEqual(second);
    expect((await repository.load(false)).day).toEqual(second);
    expect((await device().load()).day).toEqual(second);
  });

  it('refuses a day write and Done’s activity after another device changed the day, writing nothing', async () => {
    const mine = device();
    const started = workingDay();
    await mine.save({ collection: 'days', value: started, expected: null });
    const onScreen = (await mine.load()).day!;

    const other = await otherDevice('other-device');
    const snoozed = { ...onScreen, nextDueActiveMs: 30 * minute };
    await other.save({ collection: 'days', value: snoozed, expected: onScreen });

    const done = activity(now);
    const restarted = { ...onScreen, nextDueActiveMs: 80 * minute };
    await expect(mine.complete(done, restarted, onScreen)).rejects.toThrow(daySentence);
    await expect(mine.save({ collection: 'days', value: restarted, expected: onScreen })).rejects.toThrow(daySentence);
    await expect(mine.save({ collection: 'days', value: workingDay(), expected: null })).rejects.toThrow(daySentence);

    expect(await stored(`days/${started.id}`)).toEqual(snoozed);
    expect(await stored('settings/current')).toEqual({ dayId: started.id });
    expect(await storedIds('activities')).toEqual([]);
    expect((await mine.load(false)).day).toEqual(onScreen);
  });

  it('refuses a day write when another device started a new day', async () => {
    const mine = device();
    const other = await otherDevice('other-device');
    await other.save({ collection: 'days', value: workingDay(), expected: null });
    await expect(mine.save({ collection: 'days', value: workingDay(), expected: null })).rejects.toThrow(daySentence);
  });

  it('lets a day start over a pointer whose day document is missing', async () => {
    await setDoc(doc(client.db, 'people', uid, 'settings', 'current'), { dayId: 'vanished' });
    const repository = device();
    expect((await repository.load()).day).toBeNull();
    const day = workingDay();
    await repository.save({ collection: 'days', value: day, expected: null });
    expect(await stored('settings/current')).toEqual({ dayId: day.id });
  });

  it('Done writes the activity and the day together and brings the cache in step', async () => {
    const repository = device();
    const day = workingDay();
    await repository.save({ collection: 'days', value: day, expected: null });
    const before = await repository.load();
    const done = activity(now);
    const restarted = { ...day, nextDueActiveMs: 80 * minute };
    await repository.complete(done, restarted, before.day);

    expect(await stored(`activities/${done.id}`)).toEqual(done);
    expect(await stored(`days/${day.id}`)).toEqual(restarted);
    const cached = await repository.load(false);
    expect(cached.day).toEqual(restarted);
    expect(cached.activities).toEqual([done]);
  });
});

describe('selection writes', () => {
  const ordered: ExerciseSelection = { mode: 'ordered', order: ['starter-2', 'starter-0'] };

  it('compares an absent selection as the default and stores the normalised value', async () => {
    const repository = device();
    await repository.save({ collection: 'selection', value: { order: ordered.order, mode: 'ordered', extra: 1 } as ExerciseSelection, expected: defaultSelection() });
    expect(await stored('settings/exerciseSelection')).toEqual(ordered);
    expect((await repository.load(false)).selection).toEqual(ordered);
  });

  it('refuses a selection write after another device saved a different selection', async () => {
    const mine = device();
    const other = await otherDevice('other-device');
    await other.save({ collection: 'selection', value: ordered, expected: defaultSelection() });
    await expect(
      mine.save({ collection: 'selection', value: { mode: 'ordered', order: ['starter-4'] }, expected: defaultSelection() }),
    ).rejects.toThrow(selectionSentence);
    expect(await stored('settings/exerciseSelection')).toEqual(ordered);
  });

  it('refuses a malformed selection before writing anything', async () => {
    await expect(
      device().save({ collection: 'selection', value: { mode: 'ordered', order: ['x', 'x'] }, expected: defaultSelection() }),
    ).rejects.toBeInstanceOf(ValidationError);
    expect(await stored('settings/exerciseSelection')).toBeUndefined();
  });
});

describe('preferences writes', () => {
  const preferences = (intervalMinutes: number): Preferences => ({
    intervalMinutes,
    tone: 'cheeky',
    sound: true,
    timezone: 'Pacific/Auckland',
    onboarding: true,
  });
  // 20 active minutes by now in each day that is still open.
  const onBreak = workingDay({
    status: 'break',
    periods: [{ start: iso(now - 40 * minute), end: iso(now - 20 * minute) }],
    changedAt: iso(now - 20 * minute),
  });
  const ended = { ...onBreak, status: 'ended' as const };

  it.each([
    { name: 'working, interval 60 → 30', day: workingDay(), interval: 30, nextDue: 50 * minute, device: 'this-device' },
    { name: 'on a break, interval 60 → 30', day: onBreak, interval: 30, nextDue: 50 * minute, device: 'first-device' },
    { name: 'working, interval unchanged', day: workingDay(), interval: 60, nextDue: 60 * minute, device: 'first-device' },
    { name: 'ended, interval 60 → 30', day: ended, interval: 30, nextDue: 60 * minute, device: 'first-device' },
  ])('$name', async ({ day, interval, nextDue, device: reminderDevice }) => {
    const repository = device();
    await repository.save({ collection: 'days', value: day, expected: null });
    await repository.save({ collection: 'settings', value: preferences(60) });
    await repository.load();

    await repository.save({ collection: 'settings', value: { ...preferences(interval), reminderPhrase: undefined } });

    expect(await stored('settings/preferences')).toEqual(preferences(interval));
    const storedDay = await stored(`days/${day.id}`);
    expect(storedDay).toMatchObject({ nextDueActiveMs: nextDue, reminderDevice, status: day.status });
    const cached = await repository.load(false);
    expect(cached.preferences).toEqual(preferences(interval));
    expect(cached.day).toEqual(storedDay);
  });

  it('with no day writes only the preferences', async () => {
    await device().save({ collection: 'settings', value: preferences(30) });
    expect(await storedIds('days')).toEqual([]);
    expect(await stored('settings/preferences')).toEqual(preferences(30));
  });

  it('refuses an interval outside 5 to 240 minutes, writing nothing', async () => {
    const repository = device();
    const day = workingDay();
    await repository.save({ collection: 'days', value: day, expected: null });
    await expect(repository.save({ collection: 'settings', value: preferences(241) })).rejects.toThrow(intervalSentence);
    expect(await stored('settings/preferences')).toBeUndefined();
    expect(await stored(`days/${day.id}`)).toEqual(day);
  });
});

describe('moves and activities', () => {
  it('stores a record whole, optional fields without a value absent, and the cache follows', async () => {
    const repository = device();
    await repository.load();
    const own = move({ weight: undefined, sourceKey: undefined });
    await repository.save({ collection: 'exercises', value: own });
    const changed = { ...own, name: 'Wall sit, longer', category: undefined };
    await repository.save({ collection: 'exercises', value: changed });

    const document = await stored(`exercises/${own.id}`);
    expect(document).toEqual({ id: own.id, name: 'Wall sit, longer', amount: 1, unit: 'minutes', enabled: true, tip: '' });
    const cached = (await repository.load(false)).exercises;
    expect(cached).toHaveLength(41);
    expect(cached[40]).toEqual(document);
  });

  it('removeActivity deletes the document and drops it from the cache; an absent one is fine', async () => {
    const repository = device();
    const kept = activity(now - minute);
    const removed = activity(now);
    await repository.load();
    await repository.save({ collection: 'activities', value: kept });
    await repository.save({ collection: 'activities', value: removed });

    await repository.removeActivity(removed.id);
    await repository.removeActivity('never-there');

    expect(await storedIds('activities')).toEqual([kept.id]);
    expect((await repository.load(false)).activities).toEqual([kept]);
  });

  it('readReminderState reads the day and preferences afresh and keeps the rest of the cache', async () => {
    const mine = device();
    const own = move();
    await mine.load();
    await mine.save({ collection: 'exercises', value: own });
    const other = await otherDevice('other-device');
    const day = workingDay();
    await other.save({ collection: 'days', value: day, expected: null });

    const fresh = await mine.readReminderState();
    expect(fresh.day).toEqual(day);
    expect(fresh.exercises.at(-1)).toEqual(own);
    expect(await device().readReminderState()).toMatchObject({ day, activities: [], exercises: defaultAppState().exercises });
  });
});

describe('import', () => {
  const preview = () => ({
    exercises: Array.from({ length: 50 }, (_, i) => move({ id: `import-move-${i}`, sourceKey: `move-${i}` })),
    activities: Array.from({ length: 200 }, (_, i) => activity(now - i * minute, { id: `import-activity-${i}`, sourceKey: `a-${i}` })),
  });

  it('writes 250 new records in slices and adds nothing the second time', async () => {
    const repository = device();
    const records = preview();
    expect(await repository.import(records)).toBe(250);
    expect(await repository.import(records)).toBe(0);
    expect(await storedIds('exercises')).toHaveLength(50);
    const state = await repository.load(false);
    expect(state.exercises).toHaveLength(90);
    expect(state.activities).toHaveLength(200);
  });

  it('keeps the slices committed before a failing one, and a second import adds only the rest', async () => {
    const repository = device();
    const records = preview();
    const broken = structuredClone(records);
    // The store refuses a list inside a list: the second slice (entries 100–199) fails whole.
    (broken.activities[120] as unknown as { note: unknown }).note = [['not', 'storable']];

    await expect(repository.import(broken)).rejects.toMatchObject({ name: 'FirebaseError' });
    expect((await storedIds('exercises')).length + (await storedIds('activities')).length).toBe(100);

    expect(await repository.import(records)).toBe(150);
  });

  it('never overwrites a stored record', async () => {
    const repository = device();
    const mine = activity(now, { id: 'import-activity-0', note: 'my own words' });
    await repository.save({ collection: 'activities', value: mine });
    expect(await repository.import(preview())).toBe(249);
    expect(await stored('activities/import-activity-0')).toEqual(mine);
  });
});
