import { describe, expect, it, vi } from 'vitest';
import { hostChannel } from './hostChannel';

const chunk = vi.hoisted(() => ({ failuresLeft: 1 }));
vi.mock('./invoke', async (importOriginal) => {
  if (chunk.failuresLeft > 0) {
    chunk.failuresLeft -= 1;
    throw new Error('Failed to fetch dynamically imported module');
  }
  return importOriginal();
});

describe('the host bridge chunk', () => {
  it('is loaded again after a failed load, then kept', async () => {
    // The test runner wraps the factory's failure in its own error.
    await expect(hostChannel()).rejects.toThrow();
    const channel = await hostChannel();
    expect(typeof channel.invoke).toBe('function');
    expect(await hostChannel()).toBe(channel);
  });
});
