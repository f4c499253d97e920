// @vitest-environment jsdom
import { act, renderHook, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { Repository } from '../cloud/cloudContract';
import { createFakeCloud } from './testing/fakeCloud';
import type { InMemoryRepository } from './testing/InMemoryRepository';
import { useAccountSession } from './useAccountSession';

function follow(loadCloudModule: Parameters<typeof useAccountSession>[0]) {
  const seen = { changes: [] as Array<string | null>, errors: [] as string[] };
  const hook = renderHook(() =>
    useAccountSession(loadCloudModule, {
      onAccountChange(repository: Repository | null) {
        seen.changes.push(repository ? (repository as InMemoryRepository).uid : null);
      },
      showError: (text) => seen.errors.push(text),
    }),
  );
  return { ...hook, seen };
}

describe('the account session', () => {
  it('is not ready until the sign-in state is known, and hands over each account’s store as its user changes', async () => {
    const cloud = createFakeCloud();
    const { result, seen } = follow(async () => cloud.module);
    expect([result.current.authReady, result.current.user]).toEqual([false, null]);

    act(() => cloud.restore(null));
    await waitFor(() => expect(result.current.authReady).toBe(true));
    act(() => cloud.restore({ id: 'uid-sam', email: 'sam@example.com' }));
    expect(result.current.user?.email).toBe('sam@example.com');
    act(() => cloud.restore({ id: 'uid-alex', email: 'alex@example.com' }));
    act(() => cloud.restore(null));

    expect(result.current.user).toBeNull();
    expect(seen.changes).toEqual([null, 'uid-sam', 'uid-alex', null]);
    expect(seen.errors).toEqual([]);
  });

  it('is ready with the reason shown when the cloud cannot be loaded', async () => {
    const { result, seen } = follow(() => Promise.reject(new Error('Failed to fetch dynamically imported module')));
    await waitFor(() => expect(result.current.authReady).toBe(true));
    expect(seen.errors).toEqual(['Failed to fetch dynamically imported module']);
    expect(result.current.user).toBeNull();
  });

  it('stops following the sign-in state when it goes, even before the cloud has loaded', async () => {
    const cloud = createFakeCloud();
    const following = follow(async () => cloud.module);
    act(() => cloud.restore(null));
    await waitFor(() => expect(following.seen.changes).toHaveLength(1));
    following.unmount();
    act(() => cloud.restore({ id: 'uid-sam', email: 'sam@example.com' }));
    expect(following.seen.changes).toHaveLength(1);

    let loaded!: () => void;
    const early = follow(() => new Promise((resolve) => (loaded = () => resolve(cloud.module))));
    early.unmount();
    await act(async () => loaded());
    act(() => cloud.restore(null));
    expect(early.seen.changes).toEqual([]);
  });
});
