import {
  collection,
  doc,
  getDoc,
  getDocs,
  limit,
  orderBy,
  query,
  type DocumentData,
  type DocumentReference,
  type DocumentSnapshot,
  type Firestore,
  type TransactionOptions,
} from 'firebase/firestore/lite';
import type { ImportRecords, Repository, SaveRequest, VersionedState } from './cloudContract';
import { activityToSave } from '../domain/activityChecks';
import { mergeWithCatalogue } from '../domain/catalogue';
import { applyPreferences, checkDayUnchanged, isDayWritten, startedWithInterval } from '../domain/day';
import { defaultAppState, defaultPreferences } from '../domain/defaults';
import {
  activityChangedSentence,
  activityGoneSentence,
  DomainRefusal,
  moveChangedSentence,
  preferencesChangedSentence,
} from '../domain/failure';
import { refuseBrokenMerge } from '../domain/mergedRecordCheck';
import { preferencesToSave } from '../domain/preferencesChecks';
import type { Activity, AppState, Day, Exercise, ExerciseSelection, Preferences } from '../domain/records';
import { readStoredSelection } from '../domain/storedSelection';
import { exerciseSchema, sameSelection, selectionChangedSentence, selectionSchema } from '../domain/validation';
import { cloudTimeoutMs } from './cloudFailure';
import { OwnWrites } from './ownWrites';
import { plainRecord } from './plainRecord';
import { AbandonedWork, refuseIfAbandoned, withSilenceLimit, type CloudWatch } from './silenceLimit';
import { runTellingLastRun } from './toldRuns';
import { runWatchedTransaction, type TransactionSteps } from './watchedTransaction';

export const activityLoadLimit = 500;
export const importSliceSize = 100;

type RecordCollection = 'exercises' | 'activities' | 'days' | 'settings';

type ImportEntry = Extract<SaveRequest, { collection: 'exercises' | 'activities' }>;

export interface RepositoryEnvironment {
  db: Firestore;
  /** This device's id: an interval change on a working day makes it the reminder device. */
  deviceId: string;
  now(): number;
  /** How long an action may hear nothing from the cloud; the default suits a slow connection. */
  timeoutMs?: number;
}

interface StoredCurrentDay {
  /** The pointer's day id, or null when there is no pointer or the day it names does not exist. */
  id: string | null;
  day: Day | null;
}

const noCurrentDay: StoredCurrentDay = { id: null, day: null };

/** The day id of a pointer document, when it can name a document at all. */
function pointedDayId(pointer: DocumentSnapshot): string | null {
  const dayId: unknown = pointer.data()?.dayId;
  return typeof dayId === 'string' && dayId !== '' && !dayId.includes('/') ? dayId : null;
}

function copyOf(state: AppState): AppState {
  return structuredClone(state);
}

/** The user's records under `people/{uid}`, with the last state read or written kept as a cache. */
export class CloudRepository implements Repository {
  cache: AppState | null = null;
  /** How many writes have ended, landed or not: a read that overlaps one reads again. */
  private writesEnded = 0;
  /** Set once the account has been left: nothing is written from then on. */
  private closed = false;
  /** How many reads of the store have begun; the cache holds the latest-begun one that ended. */
  private readsBegun = 0;
  private cacheReadAt = 0;
  /** The read the cache's day and preferences come from: a reminder read brings only those two. */
  private dayReadAt = 0;
  /** How many states have been answered from the cache, which only ever moves on. */
  private statesAnswered = 0;
  /** The field changes this device handed over: its own landed saves are not another device's change. */
  private readonly ownWrites = new OwnWrites();

  constructor(
    readonly uid: string,
    private readonly environment: RepositoryEnvironment,
  ) {}

  ref(collectionName: RecordCollection, id: string): DocumentReference<DocumentData> {
    return doc(this.environment.db, 'people', this.uid, collectionName, id);
  }

  private collectionRef(collectionName: RecordCollection) {
    return collection(this.environment.db, 'people', this.uid, collectionName);
  }

  /** Every action ends once the cloud has been silent for the time-out, so none waits for ever. */
  private limited<T>(work: (watch: CloudWatch) => Promise<T>): Promise<T> {
    return withSilenceLimit(work, this.environment.timeoutMs ?? cloudTimeoutMs);
  }

  close(): void {
    this.closed = true;
  }

  /** Throws before a write is handed over once the account has been left, so the library sends nothing. */
  private refuseIfClosed(): void {
    if (this.closed) throw new AbandonedWork();
  }

  /**
   * Every write is a transaction: its commit carries what it read, and a
   * given-up one, or one of an account left meanwhile, writes nothing more.
   */
  private transaction<T>(update: (transaction: TransactionSteps) => Promise<T>): Promise<T> {
    return this.limited((watch) => this.runTransaction(watch, update));
  }

  private async runTransaction<T>(
    watch: CloudWatch,
    update: (transaction: TransactionSteps) => Promise<T>,
    options?: TransactionOptions,
  ): Promise<T> {
    try {
      return await runWatchedTransaction(
        this.environment.db,
        watch,
        async (steps) => {
          this.refuseIfClosed();
          const result = await update(steps);
          this.refuseIfClosed();
          return result;
        },
        options,
      );
    } finally {
      this.writesEnded += 1;
    }
  }

  /**
   * The read's result, taken again while a write ended during it: a read that
   * began before a write finished may hold what the write replaced.
   */
  private async readAfterWrites<T>(watch: CloudWatch, read: () => Promise<T>): Promise<T> {
    for (;;) {
      const writesBefore = this.writesEnded;
      const result = await read();
      // A given-up read is kept nowhere: by now the cache may hold newer records.
      refuseIfAbandoned(watch);
      if (this.writesEnded === writesBefore) return result;
    }
  }

  private async readCurrentDay(watch: CloudWatch, pointer: DocumentSnapshot): Promise<Day | null> {
    const id = pointedDayId(pointer);
    if (id === null) return null;
    const day = await watch.answer(getDoc(this.ref('days', id)));
    return day.exists() ? (day.data() as Day) : null;
  }

  // A pointer to a day that does not exist counts as no pointer, so that such a
  // pointer cannot refuse every later day write.
  private async readCurrentDayIn(transaction: TransactionSteps): Promise<StoredCurrentDay> {
    const id = pointedDayId(await transaction.get(this.ref('settings', 'current')));
    if (id === null) return noCurrentDay;
    const day = await transaction.get(this.ref('days', id));
    return day.exists() ? { id, day: day.data() as Day } : noCurrentDay;
  }

  async load(force = true): Promise<AppState> {
    return (await this.loadVersioned(force)).state;
  }

  async loadVersioned(force = true): Promise<VersionedState> {
    if (!force && this.cache) return this.answerFromCache(this.cache);
    return this.limited(async (watch) => {
      const read = await this.readAfterWrites(watch, async () => ({ at: ++this.readsBegun, state: await this.loadFromStore(watch) }));
      // A read begun before the one the cache holds may have been answered with older records.
      if (read.at > this.cacheReadAt || !this.cache) {
        const later = this.cache && this.dayReadAt > read.at ? this.cache : null;
        this.cache = later ? { ...read.state, day: later.day, preferences: later.preferences } : read.state;
        this.cacheReadAt = read.at;
        this.dayReadAt = Math.max(this.dayReadAt, read.at);
      }
      return this.answerFromCache(this.cache);
    });
  }

  private answerFromCache(cache: AppState): VersionedState {
    return { state: copyOf(cache), version: ++this.statesAnswered };
  }

  private async loadFromStore(watch: CloudWatch): Promise<AppState> {
    const [exercises, activities, preferences, pointer, selection] = await Promise.all([
      watch.answer(getDocs(this.collectionRef('exercises'))),
      watch.answer(getDocs(query(this.collectionRef('activities'), orderBy('at', 'desc'), limit(activityLoadLimit)))),
      watch.answer(getDoc(this.ref('settings', 'preferences'))),
      watch.answer(getDoc(this.ref('settings', 'current'))),
      watch.answer(getDoc(this.ref('settings', 'exerciseSelection'))),
    ]);
    const state = defaultAppState();
    state.selection = readStoredSelection(selection.exists() ? selection.data() : undefined);
    state.exercises = mergeWithCatalogue(exercises.docs.map((stored) => stored.data() as Exercise));
    state.activities = activities.docs.map((stored) => stored.data() as Activity);
    if (preferences.exists()) state.preferences = preferences.data() as Preferences;
    state.day = await this.readCurrentDay(watch, pointer);
    return state;
  }

  async readReminderState(): Promise<AppState> {
    return this.limited(async (watch) => {
      const read = await this.readAfterWrites(watch, async () => ({ at: ++this.readsBegun, ...(await this.readDayAndPreferences(watch)) }));
      this.cache ??= defaultAppState();
      // Like a full read, one begun before the read the day came from may have been answered with an older day.
      if (read.at > this.dayReadAt) {
        this.cache.day = read.day;
        if (read.preferences.exists()) this.cache.preferences = read.preferences.data() as Preferences;
        this.dayReadAt = read.at;
      }
      return copyOf(this.cache);
    });
  }

  private async readDayAndPreferences(watch: CloudWatch) {
    const [preferences, pointer] = await Promise.all([
      watch.answer(getDoc(this.ref('settings', 'preferences'))),
      watch.answer(getDoc(this.ref('settings', 'current'))),
    ]);
    return { preferences, day: await this.readCurrentDay(watch, pointer) };
  }

  // The cache keeps what was written: with a base, the stored record with the user's fields laid over it.
  async save(request: SaveRequest): Promise<void> {
    switch (request.collection) {
      case 'selection':
        this.remember({ ...request, value: await this.saveSelection(request.value, request.expected) });
        return;
      case 'days': {
        const written = await this.commitDay(request.value, request.expected);
        this.remember({ ...request, value: written });
        return;
      }
      case 'settings':
        await this.savePreferences(request.value, request.base);
        return;
      case 'exercises':
        this.remember({ ...request, value: await this.saveMove(request.value, request.base) });
        return;
      case 'activities':
        await this.writeRecord(this.ref(request.collection, request.value.id), plainRecord(request.value));
        break;
    }
    this.remember(request);
  }

  /** Writes a whole record over the version just read, so that a late commit cannot land over a newer write. */
  private writeRecord(ref: DocumentReference<DocumentData>, value: DocumentData): Promise<void> {
    return this.transaction(async (transaction) => {
      await transaction.get(ref);
      transaction.set(ref, value);
    });
  }

  /**
   * The fields changed from the base laid over the stored record: refused when
   * another device changed one of them too, or when the form's own check
   * refuses the record that would be written.
   */
  private mergeFields<R extends object>(
    ref: DocumentReference<DocumentData>,
    base: R,
    edited: R,
    stored: R,
    sentence: string,
    check: (record: R) => unknown,
  ): R {
    return this.ownWrites.merge(ref.path, base, edited, stored, sentence, (merged) => refuseBrokenMerge(check, plainRecord(merged), stored, sentence));
  }

  /** Lays the fields changed from the base over the stored move; one never stored is as the page showed it. */
  private saveMove(value: Exercise, base: Exercise | undefined): Promise<Exercise> {
    const ref = this.ref('exercises', value.id);
    const wanted = plainRecord(value);
    const from = base ? plainRecord(base) : null;
    return this.transaction(async (transaction) => {
      const current = await transaction.get(ref);
      const stored = current.exists() ? (current.data() as Exercise) : from;
      const written = from && stored ? plainRecord(this.mergeFields(ref, from, wanted, stored, moveChangedSentence, exerciseSchema.parse)) : wanted;
      transaction.set(ref, written);
      return written;
    });
  }

  async dismissOnboarding(): Promise<void> {
    const ref = this.ref('settings', 'preferences');
    const preferences = await this.transaction(async (transaction) => {
      const stored = await transaction.get(ref);
      if (!stored.exists()) {
        const first = { ...defaultPreferences(), onboarding: true };
        transaction.set(ref, plainRecord(first));
        return first;
      }
      transaction.update(ref, { onboarding: true });
      return { ...(stored.data() as Preferences), onboarding: true };
    });
    if (this.cache) this.cache.preferences = plainRecord(preferences);
  }

  async switchMove(move: Exercise, enabled: boolean): Promise<void> {
    const ref = this.ref('exercises', move.id);
    const stored = await this.transaction(async (transaction) => {
      const current = await transaction.get(ref);
      if (!current.exists()) {
        const first = plainRecord({ ...move, enabled });
        transaction.set(ref, first);
        return first;
      }
      transaction.update(ref, { enabled });
      return { ...(current.data() as Exercise), enabled };
    });
    if (this.cache) {
      const shown = this.cache.exercises.find((entry) => entry.id === move.id);
      this.cache.exercises = withEntry(this.cache.exercises, { ...shown, ...stored });
    }
  }

  async updateActivity(activity: Activity, base?: Activity): Promise<void> {
    const ref = this.ref('activities', activity.id);
    const wanted = plainRecord(activity);
    const from = base ? plainRecord(base) : null;
    const value = await this.transaction(async (transaction) => {
      const current = await transaction.get(ref);
      if (!current.exists()) throw new DomainRefusal(activityGoneSentence);
      const written = from
        ? plainRecord(this.mergeFields(ref, from, wanted, current.data() as Activity, activityChangedSentence, (record) => activityToSave(record, this.environment.now())))
        : wanted;
      transaction.set(ref, written);
      return written;
    });
    this.remember({ collection: 'activities', value });
  }

  /** The mode and the order, each only when it differs from the selection the draft was made from. */
  private async saveSelection(value: ExerciseSelection, expected: ExerciseSelection): Promise<ExerciseSelection> {
    const normalised = selectionSchema.parse(value);
    const base = selectionSchema.parse(expected);
    const ref = this.ref('settings', 'exerciseSelection');
    return this.transaction(async (transaction) => {
      const snapshot = await transaction.get(ref);
      const stored = readStoredSelection(snapshot.exists() ? snapshot.data() : undefined);
      const merged = this.mergeFields(ref, base, normalised, stored, selectionChangedSentence, selectionSchema.parse);
      // Found on a second run after the answer to the first was lost: done already.
      if (sameSelection(stored, merged)) return stored;
      transaction.set(ref, merged);
      return merged;
    });
  }

  /** With a base, only the fields changed from it; an interval change restarts the day's countdown as before. */
  private async savePreferences(value: Preferences, base: Preferences | undefined): Promise<void> {
    const wanted = plainRecord(value);
    const from = base ? plainRecord(base) : null;
    const preferencesRef = this.ref('settings', 'preferences');
    const change = await this.transaction(async (transaction) => {
      const [stored, current] = await Promise.all([transaction.get(preferencesRef), this.readCurrentDayIn(transaction)]);
      const preferences = stored.exists() ? (stored.data() as Preferences) : defaultPreferences();
      const next = from ? this.mergeFields(preferencesRef, from, wanted, preferences, preferencesChangedSentence, preferencesToSave) : wanted;
      const result = applyPreferences({ day: current.day, preferences }, next, this.environment.deviceId, this.environment.now());
      transaction.set(preferencesRef, plainRecord(result.preferences));
      if (result.day && result.day !== current.day) transaction.set(this.ref('days', result.day.id), plainRecord(result.day));
      return result;
    });
    if (this.cache) {
      this.cache.preferences = plainRecord(change.preferences);
      this.cache.day = plainRecord(change.day);
    }
  }

  /**
   * Writes the day (with the pointer when a new day starts, and an activity)
   * only if the stored day is the expected one; answers the day as stored. A
   * day started here counts to the interval stored when the start commits.
   */
  async commitDay(day: Day, expected: Day | null, activity?: Activity): Promise<Day> {
    const expectedDay = expected ? structuredClone(expected) : null;
    const wanted = plainRecord(day);
    const own = activity ? { ref: this.ref('activities', activity.id), value: plainRecord(activity) } : null;
    const preferencesRef = this.ref('settings', 'preferences');
    const { day: stored, preferences } = await this.transaction(async (transaction) => {
      const [current, storedPreferences, ownActivityStored] = await Promise.all([
        this.readCurrentDayIn(transaction),
        transaction.get(preferencesRef),
        own ? transaction.get(own.ref).then((snapshot) => snapshot.exists()) : true,
      ]);
      const preferences = storedPreferences.exists() ? (storedPreferences.data() as Preferences) : defaultPreferences();
      // Found on a second run after the answer to the first was lost: done already. Another
      // device's answer to the same reminder can leave the same day; the activity is this one's.
      if (ownActivityStored && isDayWritten(wanted, expectedDay, current.day, current.id)) return { day: current.day!, preferences };
      checkDayUnchanged(expectedDay, current.day, current.id);
      const written = startedWithInterval(wanted, expectedDay, preferences.intervalMinutes);
      transaction.set(this.ref('days', written.id), written);
      if (current.id !== written.id) transaction.set(this.ref('settings', 'current'), { dayId: written.id });
      if (own) transaction.set(own.ref, own.value);
      return { day: written, preferences };
    });
    // The interval the day counts to is shown with it.
    if (this.cache) this.cache.preferences = plainRecord(preferences);
    return stored;
  }

  async complete(activity: Activity, day: Day, expected: Day | null): Promise<void> {
    const written = await this.commitDay(day, expected, activity);
    this.remember({ collection: 'activities', value: activity });
    this.remember({ collection: 'days', value: written, expected });
  }

  async removeActivity(id: string): Promise<void> {
    const ref = this.ref('activities', id);
    await this.transaction(async (transaction) => {
      if ((await transaction.get(ref)).exists()) transaction.delete(ref);
    });
    if (this.cache) this.cache.activities = this.cache.activities.filter((activity) => activity.id !== id);
  }

  async import(preview: ImportRecords, onStored?: (added: number) => void): Promise<number> {
    const entries: ImportEntry[] = [
      ...preview.exercises.map((value) => ({ collection: 'exercises' as const, value })),
      ...preview.activities.map((value) => ({ collection: 'activities' as const, value })),
    ];
    const added: ImportEntry[] = [];
    for (let start = 0; start < entries.length; start += importSliceSize) {
      const stored = await this.importSlice(entries.slice(start, start + importSliceSize));
      added.push(...stored);
      onStored?.(stored.length);
    }
    try {
      await this.load(true);
    } catch {
      // Every slice is stored, so the count stands; the screen shows the records
      // written here until the next read of the account brings the rest.
      for (const entry of added) this.remember(entry);
    }
    return added.length;
  }

  /**
   * Writes the slice's records that are not stored yet, in one transaction, and
   * answers the ones this import stored. A run after a commit whose answer was
   * lost finds that commit's records stored: they are still this import's own.
   * After a refused commit, nothing of it landed: records found stored then
   * are another writer's, so the slice is run again from here, knowing which.
   */
  private importSlice(slice: ImportEntry[]): Promise<ImportEntry[]> {
    const handedOver = new Set<string>();
    let lastWrites: string[] = [];
    const write = (transaction: TransactionSteps) => this.writeNewRecords(transaction, slice, handedOver, (writes) => (lastWrites = writes));
    return this.limited((watch) =>
      runTellingLastRun((lastRun) => {
        // A commit refused by the store wrote nothing; one whose answer was lost may have.
        if (lastRun === 'lost') for (const path of lastWrites) handedOver.add(path);
        lastWrites = [];
        return this.runTransaction(watch, write, { maxAttempts: 1 });
      }),
    );
  }

  /**
   * One run of an import slice: writes the records not stored yet and answers
   * them with the stored ones `handedOver` names; `handOver` hears the paths written.
   */
  private async writeNewRecords(
    transaction: TransactionSteps,
    slice: ImportEntry[],
    handedOver: ReadonlySet<string>,
    handOver: (paths: string[]) => void,
  ): Promise<ImportEntry[]> {
    const refs = slice.map((entry) => this.ref(entry.collection, entry.value.id));
    const stored = await Promise.all(refs.map((ref) => transaction.get(ref)));
    // A record listed twice is written and counted once, so nothing written is overwritten.
    const own = new Map<string, ImportEntry>();
    const writes: string[] = [];
    slice.forEach((entry, index) => {
      const { path } = refs[index];
      if (own.has(path)) return;
      if (stored[index].exists()) {
        if (handedOver.has(path)) own.set(path, entry);
        return;
      }
      transaction.set(refs[index], plainRecord(entry.value));
      own.set(path, entry);
      writes.push(path);
    });
    handOver(writes);
    return [...own.values()];
  }

  /** Brings the cache in step with a finished write. */
  remember(request: SaveRequest): void {
    if (!this.cache) return;
    switch (request.collection) {
      case 'days':
        this.cache.day = plainRecord(request.value);
        break;
      case 'selection':
        this.cache.selection = selectionSchema.parse(request.value);
        break;
      case 'settings':
        this.cache.preferences = plainRecord(request.value);
        break;
      case 'exercises':
        this.cache.exercises = withEntry(this.cache.exercises, plainRecord(request.value));
        break;
      case 'activities':
        this.cache.activities = withEntry(this.cache.activities, plainRecord(request.value));
        break;
    }
  }
}

/** The list with the entry of the same id replaced, or the value appended. */
function withEntry<T extends { id: string }>(list: readonly T[], value: T): T[] {
  return list.some((entry) => entry.id === value.id)
    ? list.map((entry) => (entry.id === value.id ? value : entry))
    : [...list, value];
}
