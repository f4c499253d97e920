import { useEffect, useRef, useState } from 'react';
import type { Repository, VersionedState } from '../cloud/cloudContract';
import { CloudTimeout, CloudUnconfirmed, isUnreachable } from '../cloud/cloudFailure';
import { defaultAppState } from '../domain/defaults';
import type { AppState } from '../domain/records';
import { ValidationError } from '../domain/validation';

export interface AppStateReading {
  /** Changes whenever the whole state is to be read afresh: each visit of a page. */
  reloadKey: unknown;
  /** True while a user action runs; the window coming back then reloads nothing. */
  isBusy(): boolean;
  /** Shows a failure that no action waits for. */
  showFailure(failure: unknown): void;
  /** Takes that line away again. */
  clearError(): void;
  /** The account has answered a read: a line saying it could not be reached no longer holds. */
  clearConnectionFault(): void;
}

/**
 * Whether the state holds the account's records: "loading" until the first
 * read answers, "failed" when it could not be made (and none has been since).
 * Until "loaded", the state on screen is the defaults, not the account.
 */
export type AccountLoad = 'loading' | 'loaded' | 'failed';

/** How long the page waits between reads that try to learn whether an unconfirmed change landed. */
export const answerRetryMs = 5_000;

/**
 * The signed-in account's store and the state last read from it: read whole
 * at sign-in, whenever the reload key changes, whenever the window is shown or
 * gets the focus while no action runs, when the browser is back online, and
 * after a failed action. A read that answers with an older state than the
 * screen shows is dropped.
 */
export function useAppState({ reloadKey, isBusy, showFailure, clearError, clearConnectionFault }: AppStateReading) {
  const [repository, setRepository] = useState<Repository | null>(null);
  const [appState, setAppState] = useState<AppState>(defaultAppState);
  const [accountLoad, setAccountLoad] = useState<AccountLoad>('loading');
  // Read and written at once, outside rendering.
  const accountLoadNow = useRef<AccountLoad>('loading');
  const loadGeneration = useRef(0);
  // Changes with the account, and when the reads of a page end.
  const readsOf = useRef(0);
  const shownVersion = useRef(0);
  const currentRepository = useRef<Repository | null>(null);
  currentRepository.current = repository;
  const setLoad = (next: AccountLoad) => {
    accountLoadNow.current = next;
    setAccountLoad(next);
  };

  async function loadAppState(target: Repository | null = currentRepository.current, force = true): Promise<void> {
    if (!target) return;
    const generation = ++loadGeneration.current;
    const reads = readsOf.current;
    let loaded: VersionedState;
    try {
      loaded = await target.loadVersioned(force);
    } catch (failure) {
      // Once the account has been read, a failed read leaves what it showed.
      if (loadGeneration.current === generation && accountLoadNow.current !== 'loaded') setLoad('failed');
      throw failure;
    }
    // Ranked by what it holds, not by when it began: a copy of the cache taken
    // while a read of the store ran is older than that read's answer.
    if (readsOf.current === reads && loaded.version > shownVersion.current) {
      shownVersion.current = loaded.version;
      setAppState(loaded.state);
      // What the failed reads said no longer holds once the account is on screen.
      if (accountLoadNow.current === 'failed') clearError();
      clearConnectionFault();
      setLoad('loaded');
    }
  }

  /** Takes another account's store (null: none); nothing read from the last one arrives after this. */
  function switchAccount(next: Repository | null): void {
    loadGeneration.current += 1;
    readsOf.current += 1;
    shownVersion.current = 0;
    // An action still running for the last account writes nothing more.
    if (currentRepository.current !== next) currentRepository.current?.close();
    currentRepository.current = next;
    setAppState(defaultAppState());
    setLoad('loading');
    setRepository(next);
  }

  /**
   * Runs an action, then reads the state again from the cache unless the
   * account changed meanwhile. After a failure the store is read afresh, so
   * the screen shows what a refused, timed-out or half-answered write left,
   * and once more when a request given up on ends after all; after a change
   * that could not be confirmed, again and again until the account answers.
   */
  async function reloadingAfter(action: () => Promise<unknown>): Promise<void> {
    const startedWith = repository;
    // After a sign-out or a change of account the old cache must not come back.
    const stillCurrent = () => startedWith !== null && currentRepository.current === startedWith;
    try {
      await action();
    } catch (failure) {
      // The action's own message is the one shown; these reads only refresh the screen.
      const readAgain = () => {
        if (stillCurrent()) void loadAppState(startedWith, true).catch(() => undefined);
      };
      // Whether an unconfirmed change landed shows only once the account answers.
      const readUntilAnswered = () => {
        if (!stillCurrent()) return;
        loadAppState(startedWith, true).catch((readFailure: unknown) => {
          if (isUnreachable(readFailure)) setTimeout(readUntilAnswered, answerRetryMs);
        });
      };
      if (!(failure instanceof ValidationError)) readAgain();
      // A request given up on may still land; once it has ended the cloud answers again.
      if (failure instanceof CloudUnconfirmed) void failure.ended.then(readUntilAnswered);
      else if (failure instanceof CloudTimeout) void failure.ended.then(readAgain);
      throw failure;
    }
    if (stillCurrent()) await loadAppState(startedWith, false);
  }

  /** The day and the preferences read fresh from the store, for the reminder's look when it falls due. */
  async function refreshReminderState(): Promise<AppState> {
    const target = repository;
    if (!target) throw new Error('Sign in to check your day.');
    const fresh = await target.readReminderState();
    if (currentRepository.current !== target) throw new Error('The account changed.');
    setAppState((latest) => ({ ...latest, day: fresh.day, preferences: fresh.preferences }));
    return fresh;
  }

  useEffect(() => {
    if (!repository) return;
    // Showing the window brings both "visibilitychange" and "focus": one read
    // per return, whichever comes first; leaving (hidden or blurred) arms it again.
    let readSinceReturn = false;
    const read = () => {
      readSinceReturn = true;
      loadAppState(repository, true).catch(showFailure);
    };
    const leave = () => {
      readSinceReturn = false;
    };
    const come = () => {
      if (document.visibilityState === 'visible' && !readSinceReturn && !isBusy()) read();
    };
    const visibilityChange = () => (document.visibilityState === 'visible' ? come() : leave());
    const online = () => {
      if (!isBusy()) read();
    };
    read();
    // The read at sign-in or on a page change is not a return to the window.
    readSinceReturn = false;
    document.addEventListener('visibilitychange', visibilityChange);
    window.addEventListener('focus', come);
    window.addEventListener('blur', leave);
    window.addEventListener('online', online);
    return () => {
      loadGeneration.current += 1;
      readsOf.current += 1;
      document.removeEventListener('visibilitychange', visibilityChange);
      window.removeEventListener('focus', come);
      window.removeEventListener('blur', leave);
      window.removeEventListener('online', online);
    };
  }, [repository, reloadKey]);

  return { repository, appState, accountLoad, switchAccount, reloadingAfter, refreshReminderState };
}
