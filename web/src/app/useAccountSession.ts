import { useEffect, useRef, useState } from 'react';
import type { AccountUser, CloudModule, Repository } from '../cloud/cloudContract';
import { userMessageFor } from './userMessage';

export interface AccountSessionEvents {
  /**
   * The account changed (null: signed out). Called before the user changes,
   * so that nothing opened for one account is drawn for the next.
   */
  onAccountChange(repository: Repository | null): void;
  /** Shows a failure that no action waits for. */
  showError(text: string): void;
}

/** Follows the sign-in state for the life of the page. */
export function useAccountSession(loadCloudModule: () => Promise<CloudModule>, events: AccountSessionEvents) {
  const [user, setUser] = useState<AccountUser | null>(null);
  const [authReady, setAuthReady] = useState(false);
  const latestEvents = useRef(events);
  latestEvents.current = events;

  useEffect(() => {
    let gone = false;
    let unsubscribe: (() => void) | undefined;
    loadCloudModule().then(
      (cloud) => {
        if (gone) return;
        unsubscribe = cloud.watchAuth((account) => {
          latestEvents.current.onAccountChange(account ? new cloud.CloudRepository(account.id) : null);
          setUser(account);
          setAuthReady(true);
        });
      },
      (failure: unknown) => {
        if (gone) return;
        latestEvents.current.showError(userMessageFor(failure));
        setAuthReady(true);
      },
    );
    return () => {
      gone = true;
      unsubscribe?.();
    };
  }, [loadCloudModule]);

  return { user, authReady };
}
