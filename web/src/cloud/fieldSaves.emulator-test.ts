import { doc, getDoc, setLogLevel } from 'firebase/firestore/lite';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { userMessageFor } from '../app/userMessage';
import { defaultPreferences } from '../domain/defaults';
import { activityChangedSentence, moveChangedSentence, preferencesChangedSentence } from '../domain/failure';
import { EditConflict } from '../domain/fieldEdits';
import type { Activity, Exercise, ExerciseSelection, Preferences } from '../domain/records';
import { customReminderPhraseId } from '../domain/reminderText';
import { ownActivity, ownMove } from '../domain/testing/recordFixtures';
import { selectionChangedSentence } from '../domain/validation';
import { CloudUnconfirmed } from './cloudFailure';
import type { CloudClient } from './cloudClient';
import { CloudRepository } from './repository';
import type { FaultProxy } from './testing/faultProxy';
import { closeTwoDevices, openTwoDevices, type TwoDevices } from './testing/twoDevices';

// One account on two devices. A form on this device was made from what it
// read; the other device saves before this one does. This device reaches the
// store through a proxy, so that its requests can also be held while the
// other device writes.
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

const thisDevice = (timeoutMs?: number) => new CloudRepository(uid, { db: thisClient.db, deviceId: 'this-device', now: Date.now, timeoutMs });
const otherDevice = () => new CloudRepository(uid, { db: otherClient.db, deviceId: 'other-device', now: Date.now });

async function stored(path: string): Promise<Record<string, unknown> | undefined> {
  return (await getDoc(doc(otherClient.db, 'people', uid, path))).data();
}

async function failureOf(work: Promise<unknown>): Promise<unknown> {
  try {
    await work;
  } catch (failure) {
    return failure;
  }
  throw new Error('it did not fail');
}

async function failureText(work: Promise<unknown>): Promise<string> {
  return userMessageFor(await failureOf(work));
}

const startingPreferences: Preferences = { ...defaultPreferences(), intervalMinutes: 60, sound: true, reminderPhrase: 'desk', onboarding: true };

interface FormCase<R> {
  name: string;
  /** What both devices read first. */
  first: R;
  /** What the other device saves meanwhile, as its own form would. */
  elsewhere: Partial<R>;
  /** What the user changes in the form on this device. */
  mine: Partial<R>;
  /** What is stored afterwards, or the sentence the save is refused with. */
  outcome: Partial<R> | string;
}

/** One kind of record as a form edits it: written first, then saved by a form made from `base`. */
interface FormRecord<R> {
  path: string;
  write(repository: CloudRepository, value: R): Promise<void>;
  save(repository: CloudRepository, value: R, base: R): Promise<void>;
  shown(repository: CloudRepository): Promise<R>;
}

const settings: FormRecord<Preferences> = {
  path: 'settings/preferences',
  write: (repository, value) => repository.save({ collection: 'settings', value }),
  save: (repository, value, base) => repository.save({ collection: 'settings', value, base }),
  shown: async (repository) => (await repository.load(false)).preferences,
};

const selection: FormRecord<ExerciseSelection> = {
  path: 'settings/exerciseSelection',
  write: async (repository, value) => {
    const shown = (await repository.load()).selection;
    await repository.save({ collection: 'selection', value, expected: shown });
  },
  save: (repository, value, expected) => repository.save({ collection: 'selection', value, expected }),
  shown: async (repository) => (await repository.load(false)).selection,
};

const moves: FormRecord<Exercise> = {
  path: `exercises/${ownMove.id}`,
  write: (repository, value) => repository.save({ collection: 'exercises', value }),
  save: (repository, value, base) => repository.save({ collection: 'exercises', value, base }),
  shown: async (repository) => (await repository.load(false)).exercises.find((move) => move.id === ownMove.id)!,
};

const activities: FormRecord<Activity> = {
  path: `activities/${ownActivity.id}`,
  write: (repository, value) => repository.save({ collection: 'activities', value }),
  save: (repository, value, base) => repository.updateActivity(value, base),
  shown: async (repository) => (await repository.load(false)).activities.find((entry) => entry.id === ownActivity.id)!,
};

/** Both devices read `first`; the other device saves its change; this one saves a form made from `first`. */
async function saveAfterOtherDevice<R extends object>(record: FormRecord<R>, { first, elsewhere, mine }: FormCase<R>) {
  const other = otherDevice();
  await record.write(other, first);
  const repository = thisDevice();
  await repository.load();
  const base = await record.shown(repository);
  await record.write(other, { ...first, ...elsewhere });
  return { repository, save: record.save(repository, { ...base, ...mine }, base) };
}

async function expectOutcome<R extends object>(record: FormRecord<R>, test: FormCase<R>) {
  const { repository, save } = await saveAfterOtherDevice(record, test);
  if (typeof test.outcome === 'string') {
    expect(await failureText(save)).toBe(test.outcome);
    expect(await stored(record.path)).toMatchObject({ ...test.first, ...test.elsewhere });
    return;
  }
  await save;
  const expected = { ...test.first, ...test.outcome };
  expect(await stored(record.path)).toEqual(expected);
  // The page shows what was written, not what its form held.
  expect(await record.shown(repository)).toEqual(expected);
}

describe('a form saved after another device saved the same record', () => {
  it.each<FormCase<Preferences>>([
    {
      name: 'Settings keep the interval and sound the other device saved, with this phrase',
      first: startingPreferences,
      elsewhere: { intervalMinutes: 45, sound: false },
      mine: { reminderPhrase: 'smug' },
      outcome: { intervalMinutes: 45, sound: false, reminderPhrase: 'smug' },
    },
    {
      name: 'Settings are refused when both changed the interval',
      first: startingPreferences,
      elsewhere: { intervalMinutes: 45 },
      mine: { intervalMinutes: 30, reminderPhrase: 'smug' },
      outcome: preferencesChangedSentence,
    },
    {
      name: 'Settings that changed a field to what the other device stored are saved',
      first: startingPreferences,
      elsewhere: { intervalMinutes: 45 },
      mine: { intervalMinutes: 45, sound: false },
      outcome: { intervalMinutes: 45, sound: false },
    },
  ])('$name', (test) => expectOutcome(settings, test));

  it.each<FormCase<ExerciseSelection>>([
    {
      name: 'the move order is refused when the other device saved another order',
      first: { mode: 'ordered', order: ['starter-0', 'starter-1', 'starter-2'] },
      elsewhere: { order: ['starter-2', 'starter-1', 'starter-0'] },
      mine: { order: ['starter-1', 'starter-0', 'starter-2'] },
      outcome: selectionChangedSentence,
    },
    {
      name: 'a new order keeps the mode the other device chose',
      first: { mode: 'ordered', order: ['starter-0', 'starter-1'] },
      elsewhere: { mode: 'random' },
      mine: { order: ['starter-1', 'starter-0'] },
      outcome: { mode: 'random', order: ['starter-1', 'starter-0'] },
    },
  ])('$name', (test) => expectOutcome(selection, test));

  it.each<FormCase<Exercise>>([
    {
      name: 'a move switched off elsewhere stays off when the Move dialog saves another field',
      first: ownMove,
      elsewhere: { enabled: false },
      mine: { amount: 45 },
      outcome: { enabled: false, amount: 45 },
    },
    {
      name: 'a move whose amount both changed is refused',
      first: ownMove,
      elsewhere: { amount: 40 },
      mine: { amount: 45 },
      outcome: moveChangedSentence,
    },
  ])('$name', (test) => expectOutcome(moves, test));

  it.each<FormCase<Activity>>([
    {
      name: 'an activity keeps the note written elsewhere when its status is saved here',
      first: ownActivity,
      elsewhere: { note: 'by the window' },
      mine: { status: 'skipped' },
      outcome: { note: 'by the window', status: 'skipped' },
    },
    {
      name: 'an activity whose note both changed is refused',
      first: ownActivity,
      elsewhere: { note: 'by the window' },
      mine: { note: 'in the park' },
      outcome: activityChangedSentence,
    },
  ])('$name', (test) => expectOutcome(activities, test));

  it('a move switched off elsewhere through its switch stays off', async () => {
    const other = otherDevice();
    await other.save({ collection: 'exercises', value: ownMove });
    const repository = thisDevice();
    const base = (await repository.load()).exercises.find((move) => move.id === ownMove.id)!;
    await other.switchMove(base, false);

    await repository.save({ collection: 'exercises', value: { ...base, name: 'Wall sit, longer' }, base });

    expect(await stored(`exercises/${ownMove.id}`)).toEqual({ ...ownMove, name: 'Wall sit, longer', enabled: false });
  });
});

describe('two saves of Settings that each pass its checks and together would not', () => {
  it('a custom phrase chosen here after its text was cleared elsewhere is refused, and nothing is written', async () => {
    const first: Preferences = { ...startingPreferences, reminderPhrase: 'gravity', customReminder: 'Go' };
    const other = otherDevice();
    await other.save({ collection: 'settings', value: first });
    const repository = thisDevice();
    const base = (await repository.load()).preferences;
    // The other device's form chose its own phrase, cleared the text and chose the stored phrase again: it sends the text only.
    await other.save({ collection: 'settings', value: { ...first, customReminder: '' }, base: first });

    const refused = await failureOf(repository.save({ collection: 'settings', value: { ...base, reminderPhrase: customReminderPhraseId }, base }));

    expect(refused).toBeInstanceOf(EditConflict);
    expect([userMessageFor(refused), (refused as EditConflict).fields]).toEqual([preferencesChangedSentence, ['reminderPhrase', 'customReminder']]);
    expect(await stored('settings/preferences')).toEqual({ ...first, customReminder: '' });
  });
});

describe('a form whose transaction reads the record after the other device wrote it', () => {
  // The transaction's read is held at the proxy until the other device has written.
  async function saveWithReadHeldWhile(write: () => Promise<void>, work: () => Promise<void>) {
    proxy.once('stall', ':batchGet');
    const save = work();
    await vi.waitFor(() => expect(proxy.stalled()).toBe(1));
    await write();
    proxy.release();
    return save;
  }

  it.each([
    { name: 'merges onto what it read', mine: { reminderPhrase: 'smug' }, outcome: { intervalMinutes: 45, reminderPhrase: 'smug' } },
    { name: 'refuses a field both changed', mine: { intervalMinutes: 30 }, outcome: preferencesChangedSentence },
  ])('$name', async ({ mine, outcome }) => {
    const other = otherDevice();
    await other.save({ collection: 'settings', value: startingPreferences });
    const repository = thisDevice();
    const base = (await repository.load()).preferences;
    const elsewhere = () => other.save({ collection: 'settings', value: { ...startingPreferences, intervalMinutes: 45 } });
    const save = saveWithReadHeldWhile(elsewhere, () => repository.save({ collection: 'settings', value: { ...base, ...mine }, base }));

    if (typeof outcome === 'string') {
      expect(await failureText(save)).toBe(outcome);
      expect(await stored('settings/preferences')).toEqual({ ...startingPreferences, intervalMinutes: 45 });
    } else {
      await save;
      expect(await stored('settings/preferences')).toEqual({ ...startingPreferences, ...outcome });
    }
  });
});

describe('a form save whose answer was lost after it landed', () => {
  it('answers success on the second run, as the store holds its own values', async () => {
    const repository = thisDevice();
    await repository.save({ collection: 'settings', value: startingPreferences });
    const base = (await repository.load()).preferences;
    const wanted = { ...base, intervalMinutes: 30, sound: false };

    const commitsBefore = proxy.count(':commit');
    proxy.once('loseAnswer', ':commit');
    await repository.save({ collection: 'settings', value: wanted, base });

    expect(proxy.count(':commit') - commitsBefore).toBeGreaterThanOrEqual(2);
    expect(await stored('settings/preferences')).toEqual(wanted);
  });
});

describe('a field changed again while this device’s save of it was under way', () => {
  // Both saves measure the field from the record the form was made from; the
  // first one's value is in the store by the time the second is read.
  interface AgainCase<R> {
    name: string;
    record: FormRecord<R>;
    first: R;
    /** The first save's change, and the second's to the same field. */
    once: Partial<R>;
    again: Partial<R>;
    /** What the other device saves between the two, if anything. */
    elsewhere?: Partial<R>;
    outcome: Partial<R> | string;
  }

  const cases = (firstEnds: 'confirmed' | 'unconfirmed') => [
    { name: 'Settings store the later interval', record: settings, first: startingPreferences, once: { intervalMinutes: 40 }, again: { intervalMinutes: 45 }, outcome: { intervalMinutes: 45 } },
    { name: 'a move stores the later amount', record: moves, first: ownMove, once: { amount: 40 }, again: { amount: 45 }, outcome: { amount: 45 } },
    { name: 'an activity stores the later note', record: activities, first: ownActivity, once: { note: 'slow' }, again: { note: 'brisk' }, outcome: { note: 'brisk' } },
    {
      name: 'the move order stores the later order',
      record: selection,
      first: { mode: 'ordered', order: ['starter-0', 'starter-1', 'starter-2'] },
      once: { order: ['starter-1', 'starter-0', 'starter-2'] },
      again: { order: ['starter-2', 'starter-0', 'starter-1'] },
      outcome: { order: ['starter-2', 'starter-0', 'starter-1'] },
    },
    {
      name: 'Settings are refused when the other device changed the interval after this one',
      record: settings,
      first: startingPreferences,
      once: { intervalMinutes: 40 },
      elsewhere: { intervalMinutes: 50 },
      again: { intervalMinutes: 45 },
      outcome: preferencesChangedSentence,
    },
    {
      name: 'a move is refused when the other device changed the amount after this one',
      record: moves,
      first: ownMove,
      once: { amount: 40 },
      elsewhere: { amount: 50 },
      again: { amount: 45 },
      outcome: moveChangedSentence,
    },
  ].map((test) => ({ ...test, name: `${test.name} (first save ${firstEnds})`, firstEnds }) as AgainCase<object> & { firstEnds: string });

  it.each([...cases('confirmed'), ...cases('unconfirmed')])('$name', async ({ record, first, once, again, elsewhere, outcome, firstEnds }) => {
    const other = otherDevice();
    await record.write(other, first);
    const repository = thisDevice(1500);
    await repository.load();
    const base = await record.shown(repository);

    if (firstEnds === 'unconfirmed') proxy.once('stallAnswer', ':commit');
    const firstSave = record.save(repository, { ...base, ...once }, base);
    if (firstEnds === 'unconfirmed') {
      const failure = await firstSave.then(() => null, (reason: unknown) => reason);
      expect(failure).toBeInstanceOf(CloudUnconfirmed);
      proxy.release();
      await (failure as CloudUnconfirmed).ended;
    } else {
      await firstSave;
    }
    expect(await stored(record.path)).toMatchObject(once);
    if (elsewhere) await record.write(other, { ...first, ...once, ...elsewhere });

    const secondSave = record.save(repository, { ...base, ...again }, base);

    if (typeof outcome === 'string') {
      expect(await failureText(secondSave)).toBe(outcome);
      expect(await stored(record.path)).toMatchObject({ ...first, ...once, ...elsewhere });
    } else {
      await secondSave;
      expect(await stored(record.path)).toEqual({ ...first, ...outcome });
    }
  });
});
