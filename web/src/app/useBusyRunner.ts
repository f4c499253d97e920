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
  // Counts the actions started: only the latest may say how it went.
  const latest = useRef(0);

  const runNow: RunBusy = async (action, successText = '') => {
    const mine = ++latest.current;
    const stillLatest = () => latest.current === mine;
    running.current = true;
    setBusy(true);
    setErrorText('');
    setStatusText('');
    try {
      await action();
      if (successText && stillLatest()) setStatusText(successText);
    } catch (failure) {
      if (stillLatest()) setErrorText(userMessageFor(failure));
    } finally {
      if (stillLatest()) {
        running.current = false;
        setBusy(false);
      }
    }
  };

  const run: RunBusy = async (action, successText) => {
    if (running.current) return;
    await runNow(action, successText);
  };

  return {
    busy,
    errorText,
    statusText,
    run,
    /**
     * Runs an action at once, even while another runs (signing out must not
     * wait for a request that hangs): the one it overtook ends unseen.
     */
    runAhead: runNow,
    isRunning: () => running.current,
    /** Shows a failure that no action waits for. */
    showError: setErrorText,
    dismissError: () => setErrorText(''),
  };
}
