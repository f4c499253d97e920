import type { Activity, AppState, Day, Exercise, ExerciseSelection, Preferences } from '../domain/records';

// What the shell and the pages rely on from the cloud module. The cloud
// module's own classes satisfy these shapes structurally.

export interface AccountUser {
  id: string;
  email: string | null;
}

// `base` is the record a form was made from: the save then changes only the
// fields that differ from it, and is refused when another device changed one
// of them too. Without it the record is written whole. A selection's
// `expected` is its base.
export type SaveRequest =
  | { collection: 'exercises'; value: Exercise; base?: Exercise }
  | { collection: 'activities'; value: Activity }
  | { collection: 'days'; value: Day; expected: Day | null }
  | { collection: 'settings'; value: Preferences; base?: Preferences }
  | { collection: 'selection'; value: ExerciseSelection; expected: ExerciseSelection };

// What an import would add; the import module builds it.
export type { ImportPreview } from '../domain/import/mapImport';

// The records an import writes.
export interface ImportRecords {
  exercises: Exercise[];
  activities: Activity[];
}

/** A state as `load` answers it, and how new the repository's copy of the account was when it was taken. */
export interface VersionedState {
  state: AppState;
  /** Grows with every state the repository answers: a larger one is never older. */
  version: number;
}

export interface Repository {
  readReminderState(): Promise<AppState>;
  load(force?: boolean): Promise<AppState>;
  loadVersioned(force?: boolean): Promise<VersionedState>;
  save(request: SaveRequest): Promise<void>;
  removeActivity(id: string): Promise<void>;
  complete(activity: Activity, day: Day, expected: Day | null): Promise<void>;
  /**
   * Adds the records not stored yet, slice by slice, and answers how many it
   * added; `onStored` hears each stored slice's count, also when a later one fails.
   */
  import(records: ImportRecords, onStored?: (added: number) => void): Promise<number>;
  /** Writes only that the set-up card was dismissed, leaving the other preferences as stored. */
  dismissOnboarding(): Promise<void>;
  /** Writes only whether the move is on; a move never stored before is written as shown. */
  switchMove(move: Exercise, enabled: boolean): Promise<void>;
  /**
   * Writes an edit of a stored activity, only its fields that differ from
   * `base` when given; refused, writing nothing, when it no longer exists.
   */
  updateActivity(activity: Activity, base?: Activity): Promise<void>;
  /** Ends this store's use, as at sign-out: a write still running sends nothing more, and none starts. */
  close(): void;
}

export interface CloudModule {
  CloudRepository: new (uid: string) => Repository;
  accountToken(): Promise<string>;
  login(email: string, password: string): Promise<void>;
  loginGoogle(): Promise<void>;
  logout(): Promise<void>;
  register(email: string, password: string): Promise<void>;
  resetPassword(email: string): Promise<void>;
  watchAuth(callback: (user: AccountUser | null) => void): () => void;
}
