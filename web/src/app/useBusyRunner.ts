import { useRef, useState } from 'react';
import { userMessageFor } from './userMessage';

/** Runs one user action; a second one started meanwhile is dropped. */
export type RunBusy = (action: () => Promise<unknown>, successText?: string) => Promise<void>;

/** One user action at a time, and the page's error and status lines that tell how it went. */
export function useBusyRunner() {
  const [busy, setBusy] = useState(false);
  const [errorText, setErrorText] = useState('');
  const [statusText, setStatusText] = useState('');
  // Read and written at once, outside rendering.
  const running = useRef(false);

  const run: RunBusy = async (action, successText = '') => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    setErrorText('');
    setStatusText('');
    try {
      await action();
      if (successText) setStatusText(successText);
    } catch (failure) {
      setErrorText(userMessageFor(failure));
    } finally {
      running.current = false;
      setBusy(false);
    }
  };

  return {
    busy,
    errorText,
    statusText,
    run,
    isRunning: () => running.current,
    /** Shows a failure that no action waits for. */
    showError: setErrorText,
    dismissError: () => setErrorText(''),
  };
}
