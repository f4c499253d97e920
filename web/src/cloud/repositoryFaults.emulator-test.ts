import { deleteApp } from 'firebase/app';
import { EmailAuthProvider, signInWithCredential } from 'firebase/auth';
import { doc, getDoc, setLogLevel } from 'firebase/firestore/lite';
import { afterEach, beforeEach, describe, expect, inject, it } from 'vitest';
import { userMessageFor } from '../app/userMessage';
import { applyDayAction, minuteMs } from '../domain/day';
import { defaultPreferences } from '../domain/defaults';
import { activityGoneSentence } from '../domain/failure';
import type { Activity, Day, Exercise, Preferences } from '../domain/records';
import { registerAccount } from './account';
import { cloudTimeoutMs, unreachableText } from './cloudFailure';
import type { CloudClient } from './cloudClient';
import { CloudRepository } from './repository';
import { emulatorClient, freshEmail } from './testing/emulatorClient';
import { startFaultProxy, type Fault, type FaultProxy } from './testing/faultProxy';

// One account on two devices: this one reaches the document store through a
// proxy that fails on request, the other one directly.
const password = 'correct horse battery';
const shortTimeoutMs = 1500;
// The library logs every failed request; these tests fail them on purpose.
setLogLevel('silent');

let proxy: FaultProxy;
let thisClient: CloudClient;
let otherClient: CloudClient;
let uid: string;

beforeEach(async () => {
  proxy = await startFaultProxy(inject('devCloud').ports.firestore);
  thisClient = emulatorClient(proxy.port);
  otherClient = emulatorClient();
  const email = freshEmail();
  await registerAccount(thisClient.auth, email, password);
  await signInWithCredential(otherClient.auth, EmailAuthProvider.credential(email, password));
  uid = thisClient.auth.currentUser!.uid;
});

afterEach(async () => {
  await Promise.all([thisClient, otherClient].map((client) => deleteApp(client.app)));
  await proxy.close();
});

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

/** The sentence the user reads for the way a promise failed. */
async function failureText(work: Promise<unknown>): Promise<string> {
  try {
    await work;
  } catch (failure) {
    return userMessageFor(failure);
  }
  throw new Error('it did not fail');
}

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
  const preferences = (changes: Partial<Preferences>): Preferences => ({ ...defaultPreferences(), onboarding: false, ...changes });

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
