import { afterEach, describe, expect, it, vi } from 'vitest';
import { CloudTimeout, withTimeout } from './cloudFailure';

afterEach(() => {
  vi.useRealTimers();
});

describe('a request with a time-out', () => {
  it('gives up with CloudTimeout once the time has passed without an answer, and not before', async () => {
    vi.useFakeTimers();
    const outcome = withTimeout(new Promise<never>(() => undefined), 30_000).catch((failure: unknown) => failure);
    let settled: unknown = 'pending';
    void outcome.then((value) => (settled = value));
    await vi.advanceTimersByTimeAsync(29_999);
    expect(settled).toBe('pending');
    await vi.advanceTimersByTimeAsync(1);
    expect(settled).toBeInstanceOf(CloudTimeout);
  });

  it('answers as the work does when it is in time, and leaves no timer behind', async () => {
    vi.useFakeTimers();
    await expect(withTimeout(Promise.resolve('stored'), 30_000)).resolves.toBe('stored');
    await expect(withTimeout(Promise.reject(new Error('refused')), 30_000)).rejects.toThrow('refused');
    expect(vi.getTimerCount()).toBe(0);
  });
});
