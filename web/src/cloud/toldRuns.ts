// The library runs a transaction again after a failed run without saying how
// it failed. A transaction that must know whether its last commit may have
// landed runs with the library's retries off and is run again from here.

/** How the run before this one ended: refused by the store, or without an answer; null for the first run. */
export type LastRun = 'refused' | 'lost' | null;

/** As many runs as the library allows a transaction. */
export const maxRuns = 5;

// The store's answers that the commit's preconditions failed: nothing of it landed.
const refusedCodes = new Set(['aborted', 'failed-precondition', 'already-exists']);
// The codes the library runs a transaction again for that are no such answer: what was sent may have landed.
const lostCodes = new Set(['cancelled', 'unknown', 'deadline-exceeded', 'resource-exhausted', 'internal', 'unavailable', 'unauthenticated']);

/** How a failed run ended, or null for a failure that ends the transaction, as the library tells them apart. */
export function runEndOf(failure: unknown): Exclude<LastRun, null> | null {
  if (typeof failure !== 'object' || failure === null) return null;
  const { name, code } = failure as { name?: unknown; code?: unknown };
  if (name !== 'FirebaseError' || typeof code !== 'string') return null;
  if (refusedCodes.has(code)) return 'refused';
  return lostCodes.has(code) ? 'lost' : null;
}

/** The pause before the next run, growing as the library's does, with some spread so that two devices part. */
function pauseBeforeRunMs(failedRuns: number, spread: number = Math.random()): number {
  return 1000 * 1.5 ** (failedRuns - 1) * (0.5 + spread);
}

const pause = (ms: number) => new Promise<void>((done) => setTimeout(done, ms));

/** Runs `run` until it succeeds, telling each run how the last one ended; the last failure stands. */
export async function runTellingLastRun<T>(run: (lastRun: LastRun) => Promise<T>): Promise<T> {
  let lastRun: LastRun = null;
  for (let failedRuns = 0; ; ) {
    try {
      return await run(lastRun);
    } catch (failure) {
      lastRun = runEndOf(failure);
      failedRuns += 1;
      if (lastRun === null || failedRuns >= maxRuns) throw failure;
      await pause(pauseBeforeRunMs(failedRuns));
    }
  }
}
