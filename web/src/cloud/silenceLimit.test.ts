import { afterEach, describe, expect, it, vi } from 'vitest';
import { CloudTimeout, CloudUnconfirmed } from './cloudFailure';
import { withSilenceLimit, type CloudWatch } from './silenceLimit';

afterEach(() => {
  vi.useRealTimers();
});

/** A request the test answers by hand. */
function pendingAnswer<T>() {
  let answer!: (value: T) => void;
  const request = new Promise<T>((resolve) => (answer = resolve));
  return { request, answer };
}

/** A request the test fails by hand. */
function pendingFailure() {
  let fail!: (failure: unknown) => void;
  const request = new Promise<never>((_, reject) => (fail = reject));
  return { request, fail };
}

/** The outcome so far: 'pending', the value, or the failure. */
function follow<T>(work: Promise<T>) {
  const seen: { outcome: unknown } = { outcome: 'pending' };
  work.then(
    (value) => (seen.outcome = value),
    (failure: unknown) => (seen.outcome = failure),
  );
  return seen;
}

describe('an action under the silence limit', () => {
  it('waits as long as the cloud keeps answering within the limit, however long the action takes', async () => {
    vi.useFakeTimers();
    const answers = [pendingAnswer<number>(), pendingAnswer<number>(), pendingAnswer<number>(), pendingAnswer<number>()];
    const seen = follow(
      withSilenceLimit(async (watch) => {
        let total = 0;
        for (const { request } of answers) total += await watch.answer(request);
        return total;
      }, 30_000),
    );
    for (const [index, { answer }] of answers.entries()) {
      await vi.advanceTimersByTimeAsync(29_000);
      answer(index + 1);
    }
    await vi.advanceTimersByTimeAsync(0);
    expect(seen.outcome).toBe(10);
    expect(vi.getTimerCount()).toBe(0);
  });

  it.each([
    ['before anything was sent', false, CloudTimeout],
    ['after writes were sent', true, CloudUnconfirmed],
  ])('gives up after the limit of silence %s, marks the work abandoned, and tells when the work has ended', async (_name, sent, kind) => {
    vi.useFakeTimers();
    const late = pendingAnswer<string>();
    let watched!: CloudWatch;
    const seen = follow(
      withSilenceLimit(async (watch) => {
        watched = watch;
        if (sent) watch.sent();
        return watch.answer(late.request);
      }, 30_000),
    );
    await vi.advanceTimersByTimeAsync(29_999);
    expect([seen.outcome, watched.abandoned]).toEqual(['pending', false]);
    await vi.advanceTimersByTimeAsync(1);
    expect(seen.outcome).toBeInstanceOf(kind);
    expect(seen.outcome instanceof CloudUnconfirmed).toBe(sent);
    expect(watched.abandoned).toBe(true);

    const ended = follow((seen.outcome as CloudTimeout).ended);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(ended.outcome).toBe('pending');
    late.answer('landed after all');
    await vi.advanceTimersByTimeAsync(0);
    expect(ended.outcome).toBeUndefined();
  });

  it('answers as the work does, a refusal included, and leaves no timer behind', async () => {
    vi.useFakeTimers();
    await expect(withSilenceLimit(async () => 'stored', 30_000)).resolves.toBe('stored');
    await expect(withSilenceLimit(() => Promise.reject(new Error('refused')), 30_000)).rejects.toThrow('refused');
    const thrownAtOnce = () => {
      throw new Error('refused at once');
    };
    await expect(withSilenceLimit(thrownAtOnce, 30_000)).rejects.toThrow('refused at once');
    expect(vi.getTimerCount()).toBe(0);
  });

  it('counts the silence from the last good answer to the attempt running now', async () => {
    vi.useFakeTimers();
    const cases = [
      { event: 'a good answer to the attempt running now', restarts: true, send: (now: CloudWatch) => now.answer(Promise.resolve('heard')) },
      { event: 'a failed request', restarts: false, send: (now: CloudWatch) => now.answer(Promise.reject(new Error('Failed to fetch'))) },
      { event: 'a good answer to an earlier attempt', restarts: false, send: (_now: CloudWatch, earlier: CloudWatch) => earlier.answer(Promise.resolve('late')) },
    ];
    for (const { event, restarts, send } of cases) {
      const never = pendingAnswer<string>();
      const seen = follow(
        withSilenceLimit(async (watch) => {
          const earlier = watch.attempt();
          const now = watch.attempt();
          await new Promise((twentySeconds) => setTimeout(twentySeconds, 20_000));
          await send(now, earlier).catch(() => undefined);
          return now.answer(never.request);
        }, 30_000),
      );
      await vi.advanceTimersByTimeAsync(29_999);
      expect([event, seen.outcome]).toEqual([event, 'pending']);
      await vi.advanceTimersByTimeAsync(1);
      expect([event, seen.outcome instanceof CloudTimeout]).toEqual([event, !restarts]);
      await vi.advanceTimersByTimeAsync(20_000);
      expect([event, seen.outcome instanceof CloudTimeout]).toEqual([event, true]);
    }
  });

  it('ends a network that fails slowly, attempt after attempt, after about the limit', async () => {
    vi.useFakeTimers();
    const seen = follow(
      withSilenceLimit(async (watch) => {
        // As the cloud library retries: five attempts, each request failing after 20 s.
        for (let tries = 1; ; tries += 1) {
          const request = pendingFailure();
          setTimeout(() => request.fail(new Error('Request failed with error: Failed to fetch')), 20_000);
          try {
            return await watch.attempt().answer(request.request);
          } catch (failure) {
            if (tries === 5) throw failure;
          }
        }
      }, 30_000),
    );
    await vi.advanceTimersByTimeAsync(30_000);
    expect(seen.outcome).toBeInstanceOf(CloudTimeout);
  });

  it.each([
    ['without the cloud’s answer', { message: 'Request failed with error: Failed to fetch' }, 'could not be confirmed'],
    ['as the store could not be reached', { code: 'unavailable', message: 'The service is unavailable.' }, 'could not be confirmed'],
    ['with a refusal the store answered', { code: 'permission-denied', message: 'Missing or insufficient permissions.' }, 'the refusal'],
  ])('tells of work that ends %s after it sent its writes: %s', async (_end, failure, told) => {
    vi.useFakeTimers();
    const sentThenFailed = follow(
      withSilenceLimit(async (watch) => {
        watch.sent();
        throw failure;
      }, 30_000),
    );
    const failedBeforeSending = follow(withSilenceLimit(() => Promise.reject(failure), 30_000));
    await vi.advanceTimersByTimeAsync(0);

    if (told === 'the refusal') expect(sentThenFailed.outcome).toBe(failure);
    else {
      expect(sentThenFailed.outcome).toBeInstanceOf(CloudUnconfirmed);
      // The work has ended: the account can be read again at once.
      const ended = follow((sentThenFailed.outcome as CloudUnconfirmed).ended);
      await vi.advanceTimersByTimeAsync(0);
      expect(ended.outcome).toBeUndefined();
    }
    expect(failedBeforeSending.outcome).toBe(failure);
    expect(vi.getTimerCount()).toBe(0);
  });
});
