import { useRef, useState } from 'react';
import { isConnectionFault, userMessageFor } from './userMessage';

/**
 * Where an error line came from: an opened dialog (each opening is an origin
 * of its own, so closing it can take its lines away), or null for the page.
 */
export type ErrorOrigin = object | null;

/** Runs one user action; a second one started meanwhile is dropped. Its error line is tagged with `origin`. */
export type RunBusy = (action: () => Promise<unknown>, successText?: string, origin?: ErrorOrigin) => Promise<void>;

interface ErrorLine {
  text: string;
  origin: ErrorOrigin;
  /** It says only that the account could not be reached: the next good read of the account answers it. */
  connectionFault: boolean;
}

const noError: ErrorLine = { text: '', origin: null, connectionFault: false };

const doneBeforeFailing = new WeakMap<object, string>();

/**
 * Marks the failure of an action that did part of its work before it failed:
 * the status line then says what was done, and the error line why the rest was not.
 */
export function failedAfterDoing(failure: unknown, doneText: string): unknown {
  if (typeof failure === 'object' && failure !== null) doneBeforeFailing.set(failure, doneText);
  return failure;
}

/** One user action at a time, and the page's error and status lines that tell how it went. */
export function useBusyRunner() {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<ErrorLine>(noError);
  const [statusText, setStatusText] = useState('');
  // Read and written at once, outside rendering.
  const running = useRef(false);
  // Counts the actions started: only the latest may say how it went.
  const latest = useRef(0);

  const showFailure = (failure: unknown, origin: ErrorOrigin = null) =>
    setError({ text: userMessageFor(failure), origin, connectionFault: isConnectionFault(failure) });

  const runNow: RunBusy = async (action, successText = '', origin = null) => {
    const mine = ++latest.current;
    const stillLatest = () => latest.current === mine;
    running.current = true;
    setBusy(true);
    setError(noError);
    setStatusText('');
    try {
      await action();
      if (successText && stillLatest()) setStatusText(successText);
    } catch (failure) {
      if (stillLatest()) {
        showFailure(failure, origin);
        const done = typeof failure === 'object' && failure !== null ? doneBeforeFailing.get(failure) : undefined;
        if (done) setStatusText(done);
      }
    } finally {
      if (stillLatest()) {
        running.current = false;
        setBusy(false);
      }
    }
  };

  const run: RunBusy = async (action, successText, origin) => {
    if (running.current) return;
    await runNow(action, successText, origin);
  };

  return {
    busy,
    errorText: error.text,
    statusText,
    run,
    /**
     * Runs an action at once, even while another runs (signing out must not
     * wait for a request that hangs): the one it overtook ends unseen.
     */
    runAhead: runNow,
    isRunning: () => running.current,
    /** Shows a failure that no action waits for. */
    showError: (text: string) => setError({ text, origin: null, connectionFault: false }),
    /** Shows the sentence for a failure that no action waits for. */
    showFailure: (failure: unknown) => showFailure(failure),
    dismissError: () => setError(noError),
    /** Takes the error line away when it came from `origin`. */
    dismissErrorFrom: (origin: ErrorOrigin) => setError((line) => (origin !== null && line.origin === origin ? noError : line)),
    /** Takes the error line away when it said only that the account could not be reached: the account has just answered. */
    dismissConnectionFault: () => setError((line) => (line.connectionFault ? noError : line)),
  };
}
