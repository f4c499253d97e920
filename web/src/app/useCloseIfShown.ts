import { useEffect, useRef } from 'react';

/**
 * The close action for a dialog's own actions, which may end after the user
 * has closed this dialog and opened another: it closes only while this dialog
 * is still on screen, so a late action never takes another one's input away.
 */
export function useCloseIfShown(close: () => void): () => void {
  const shown = useRef(false);
  const latestClose = useRef(close);
  latestClose.current = close;
  useEffect(() => {
    shown.current = true;
    return () => {
      shown.current = false;
    };
  }, []);
  return () => {
    if (shown.current) latestClose.current();
  };
}
