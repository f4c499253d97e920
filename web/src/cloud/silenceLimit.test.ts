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
});
