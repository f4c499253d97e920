import { FirebaseError } from 'firebase/app';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { maxRuns, runTellingLastRun, type LastRun } from './toldRuns';

afterEach(() => {
  vi.useRealTimers();
});

const storeSaid = (code: string) => new FirebaseError(code, `Request failed with error: ${code}`);

/** Runs that fail as listed, then succeed; answers what each run was told and how the whole ended. */
async function runsFailing(failures: unknown[]) {
  vi.useFakeTimers();
  const told: LastRun[] = [];
  const running = runTellingLastRun(async (lastRun) => {
    told.push(lastRun);
    const failure = failures[told.length - 1];
    if (failure !== undefined) throw failure;
    return 'committed';
  });
  const outcome = running.then(
    (value) => value,
    (failure: unknown) => failure,
  );
  await vi.runAllTimersAsync();
  return { told, outcome: await outcome };
}

describe('a transaction run again from here', () => {
  it('tells each run whether the store refused the last commit or its answer was lost', async () => {
    const failures = [storeSaid('aborted'), storeSaid('unknown'), storeSaid('failed-precondition'), storeSaid('unavailable')];
    expect(await runsFailing(failures)).toEqual({ told: [null, 'refused', 'lost', 'refused', 'lost'], outcome: 'committed' });
  });

  it.each([
    { name: 'a refusal of the action itself', failure: new Error('This move changed on another device.') },
    { name: 'a store refusing access', failure: storeSaid('permission-denied') },
  ])('ends at once with $name', async ({ failure }) => {
    expect(await runsFailing([failure])).toEqual({ told: [null], outcome: failure });
  });

  it('ends with the last failure after as many runs as the library allows', async () => {
    const failures = Array.from({ length: maxRuns }, () => storeSaid('aborted'));
    const { told, outcome } = await runsFailing(failures);
    expect([told.length, outcome]).toEqual([maxRuns, failures[maxRuns - 1]]);
  });
});
