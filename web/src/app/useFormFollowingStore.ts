import { useEffect, useState } from 'react';

interface Hold {
  /** The key the form was made with when the user edited it. */
  key: string;
  /** Set once an action began: the hold ends when the stored value changes from this. */
  untilChangeFrom?: string;
}

/**
 * The key that makes a form afresh from the store. The form follows the store
 * until the user edits it; from then on a fresh read leaves the edits in place
 * (a read that lands after a failure, or on the window's return), until the
 * next action begins: the form then follows what that action leaves, as it
 * did before the edit. Edits made while the action runs hold again.
 */
export function useFormFollowingStore(storedKey: string, busy: boolean) {
  const [hold, setHold] = useState<Hold | null>(null);
  const holding = hold !== null && (hold.untilChangeFrom === undefined || hold.untilChangeFrom === storedKey);
  const formKey = holding ? hold.key : storedKey;

  useEffect(() => {
    if (busy) setHold((current) => current && { key: current.key, untilChangeFrom: storedKey });
  }, [busy]);

  useEffect(() => {
    if (hold && !holding) setHold(null);
  }, [hold, holding]);

  const edited = () => {
    if (!holding || hold.untilChangeFrom !== undefined) setHold({ key: formKey });
  };
  return { formKey, edited };
}
