import { checkDayUnchanged, startedWithInterval } from '../../domain/day';
import { defaultAppState } from '../../domain/defaults';
import {
  activityChangedSentence,
  activityGoneSentence,
  DomainRefusal,
  moveChangedSentence,
  preferencesChangedSentence,
} from '../../domain/failure';
import type { Activity, AppState, Day, Exercise } from '../../domain/records';
import { selectionChangedSentence, selectionSchema } from '../../domain/validation';
import type { ImportRecords, Repository, SaveRequest, VersionedState } from '../../cloud/cloudContract';
import { OwnWrites } from '../../cloud/ownWrites';

function copy<T>(value: T): T {
  return structuredClone(value);
}

function upsert<T extends { id: string }>(list: T[], value: T): void {
  const index = list.findIndex((entry) => entry.id === value.id);
  if (index >= 0) list[index] = value;
  else list.push(value);
}

/**
 * A Repository over one AppState in memory, for component tests. It keeps the
 * cloud repository's contract (a cache, deep copies out, the day and selection
 * tests); `holdLoads` and `holdNextSave` let a test decide when a forced load
 * or a save answers.
 */
export class InMemoryRepository implements Repository {
  stored: AppState;
  private cache: AppState | null = null;
  /** The `force` flag of every load, in call order. */
  readonly loads: boolean[] = [];
  private heldLoads: Array<() => void> | null = null;
  private loadsBegun = 0;
  private cacheLoadedAt = 0;
  private statesAnswered = 0;
  // Its own saves are not another device's change, as in the cloud repository.
  private readonly ownWrites = new OwnWrites();

  constructor(
    readonly uid: string,
    initial: AppState = defaultAppState(),
  ) {
    this.stored = copy(initial);
  }

  holdLoads(): void {
    this.heldLoads = [];
  }

  /** Lets the held load at this position (0 = oldest) answer with the state as stored now. */
  releaseLoadAt(index: number): void {
    const release = this.heldLoads?.[index];
    if (!release) throw new Error(`No held load at ${index}`);
    this.heldLoads![index] = () => undefined;
    release();
  }

  /** Makes the next write of any kind wait until the returned function is called. */
  holdNextSave(): () => void {
    let release!: () => void;
    this.nextWriteGate = new Promise<void>((resolve) => (release = resolve));
    return release;
  }

  private nextWriteGate: Promise<void> | null = null;
  /** How often this store was closed; one made again for the same account comes back to it. */
  private closings = 0;

  close(): void {
    this.closings += 1;
  }

  /** Waits at the gate; a write of a session closed meanwhile writes nothing. */
  private async passWriteGate(): Promise<void> {
    const gate = this.nextWriteGate;
    const session = this.closings;
    this.nextWriteGate = null;
    if (gate) await gate;
    if (this.closings !== session) throw new Error('The account was left.');
  }

  /** How many forced loads have waited so far. */
  get heldLoadCount(): number {
    return this.heldLoads?.length ?? 0;
  }

  async load(force = true): Promise<AppState> {
    this.loads.push(force);
    const at = ++this.loadsBegun;
    if (force || !this.cache) {
      if (this.heldLoads) await new Promise<void>((resolve) => this.heldLoads!.push(resolve));
      // As in the cloud: a load begun before the one the cache holds leaves the cache as it is.
      if (at > this.cacheLoadedAt || !this.cache) {
        this.cache = copy(this.stored);
        this.cacheLoadedAt = at;
      }
    }
    return copy(this.cache);
  }

  /** Every load answers as soon as it has copied the cache, so the order of answers is the order of copies. */
  async loadVersioned(force = true): Promise<VersionedState> {
    const state = await this.load(force);
    return { state, version: ++this.statesAnswered };
  }

  async readReminderState(): Promise<AppState> {
    const base = this.cache ?? defaultAppState();
    this.cache = { ...base, day: copy(this.stored.day), preferences: copy(this.stored.preferences) };
    return copy(this.cache);
  }

  async save(request: SaveRequest): Promise<void> {
    await this.passWriteGate();
    switch (request.collection) {
      case 'days':
        this.remember({ ...request, value: this.commitDay(request.value, request.expected) });
        return;
      case 'selection': {
        // Its own order found stored counts as written, as after a lost answer.
        const base = selectionSchema.parse(request.expected);
        this.stored.selection = selectionSchema.parse(this.ownWrites.merge('selection', base, selectionSchema.parse(request.value), this.stored.selection, selectionChangedSentence));
        this.remember({ ...request, value: this.stored.selection });
        return;
      }
      case 'settings': {
        const { value, base } = request;
        this.stored.preferences = base ? this.ownWrites.merge('preferences', base, value, this.stored.preferences, preferencesChangedSentence) : copy(value);
        this.remember({ ...request, value: this.stored.preferences });
        return;
      }
      case 'exercises': {
        const { value, base } = request;
        const stored = this.stored.exercises.find((entry) => entry.id === value.id) ?? base;
        const written = base && stored ? this.ownWrites.merge(`exercises/${value.id}`, base, value, stored, moveChangedSentence) : copy(value);
        upsert(this.stored.exercises, written);
        this.remember({ ...request, value: written });
        return;
      }
      case 'activities':
        upsert(this.stored.activities, copy(request.value));
        break;
    }
    this.remember(request);
  }

  async dismissOnboarding(): Promise<void> {
    await this.passWriteGate();
    this.stored.preferences.onboarding = true;
    if (this.cache) this.cache.preferences = { ...this.cache.preferences, onboarding: true };
  }

  async switchMove(move: Exercise, enabled: boolean): Promise<void> {
    await this.passWriteGate();
    const stored = this.stored.exercises.find((entry) => entry.id === move.id) ?? move;
    const value = { ...copy(stored), enabled };
    upsert(this.stored.exercises, value);
    if (this.cache) upsert(this.cache.exercises, copy(value));
  }

  async updateActivity(activity: Activity, base?: Activity): Promise<void> {
    await this.passWriteGate();
    const stored = this.stored.activities.find((entry) => entry.id === activity.id);
    if (!stored) throw new DomainRefusal(activityGoneSentence);
    await this.save({ collection: 'activities', value: base ? this.ownWrites.merge(`activities/${activity.id}`, base, activity, stored, activityChangedSentence) : activity });
  }

  async removeActivity(id: string): Promise<void> {
    this.stored.activities = this.stored.activities.filter((activity) => activity.id !== id);
    if (this.cache) this.cache.activities = this.cache.activities.filter((activity) => activity.id !== id);
  }

  async complete(activity: Activity, day: Day, expected: Day | null): Promise<void> {
    const written = this.commitDay(day, expected);
    upsert(this.stored.activities, copy(activity));
    this.remember({ collection: 'activities', value: activity });
    this.remember({ collection: 'days', value: written, expected });
  }

  async import(preview: ImportRecords, onStored?: (added: number) => void): Promise<number> {
    let added = 0;
    for (const move of preview.exercises) {
      if (this.stored.exercises.some((entry) => entry.id === move.id)) continue;
      this.stored.exercises.push(copy(move));
      added += 1;
    }
    for (const activity of preview.activities) {
      if (this.stored.activities.some((entry) => entry.id === activity.id)) continue;
      this.stored.activities.push(copy(activity));
      added += 1;
    }
    onStored?.(added);
    await this.load(true);
    return added;
  }

  private commitDay(day: Day, expected: Day | null): Day {
    checkDayUnchanged(expected, this.stored.day, this.stored.day?.id ?? null);
    this.stored.day = startedWithInterval(copy(day), expected, this.stored.preferences.intervalMinutes);
    return copy(this.stored.day);
  }

  private remember(request: SaveRequest): void {
    const cache = this.cache;
    if (!cache) return;
    switch (request.collection) {
      case 'days':
        cache.day = copy(request.value);
        break;
      case 'selection':
        cache.selection = selectionSchema.parse(request.value);
        break;
      case 'settings':
        cache.preferences = copy(request.value);
        break;
      case 'exercises':
        upsert(cache.exercises, copy(request.value));
        break;
      case 'activities':
        upsert(cache.activities, copy(request.value));
        break;
    }
  }
}
