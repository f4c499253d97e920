import { useEffect, useRef, useState } from 'react';
import type { Repository } from '../cloud/cloudContract';
import { defaultAppState } from '../domain/defaults';
import type { AppState } from '../domain/records';
import { userMessageFor } from './userMessage';

export interface AppStateReading {
  /** Changes whenever the whole state is to be read afresh: the page shown. */
  reloadKey: unknown;
  /** True while a user action runs; the window coming back then reloads nothing. */
  isBusy(): boolean;
  /** Shows a failure that no action waits for. */
  showError(text: string): void;
}

/**
 * The signed-in account's store and the state last read from it: read whole
 * at sign-in, whenever the reload key changes and whenever the window comes
 * back while no action runs. A read that answers after a newer one began is dropped.
 */
export function useAppState({ reloadKey, isBusy, showError }: AppStateReading) {
  const [repository, setRepository] = useState<Repository | null>(null);
  const [appState, setAppState] = useState<AppState>(defaultAppState);
  // Read and written at once, outside rendering.
  const loadGeneration = useRef(0);
  const currentRepository = useRef<Repository | null>(null);
  currentRepository.current = repository;

  async function loadAppState(target: Repository | null = currentRepository.current, force = true): Promise<void> {
    if (!target) return;
    const generation = ++loadGeneration.current;
    const loaded = await target.load(force);
    if (loadGeneration.current === generation) setAppState(loaded);
  }

  /** Takes another account's store (null: none); nothing read from the last one arrives after this. */
  function switchAccount(next: Repository | null): void {
    loadGeneration.current += 1;
    currentRepository.current = next;
    setAppState(defaultAppState());
    setRepository(next);
  }

  /** Runs an action, then reads the state again from the cache unless the account changed meanwhile. */
  async function reloadingAfter(action: () => Promise<unknown>): Promise<void> {
    const startedWith = repository;
    await action();
    // After a sign-out or a change of account the old cache must not come back.
    if (startedWith && currentRepository.current === startedWith) await loadAppState(startedWith, false);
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
    const showFailure = (failure: unknown) => showError(userMessageFor(failure));
    const reload = () => {
      if (document.visibilityState === 'visible' && !isBusy()) {
        loadAppState(repository, true).catch(showFailure);
      }
    };
    loadAppState(repository, true).catch(showFailure);
    document.addEventListener('visibilitychange', reload);
    window.addEventListener('focus', reload);
    return () => {
      loadGeneration.current += 1;
      document.removeEventListener('visibilitychange', reload);
      window.removeEventListener('focus', reload);
    };
  }, [repository, reloadKey]);

  return { repository, appState, switchAccount, reloadingAfter, refreshReminderState };
}
