// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import type { FormEvent } from 'react';
import { describe, expect, it } from 'vitest';
import type { AppState } from '../domain/records';
import type { WelcomeMode } from '../pages/WelcomePage';
import { createFakeCloud } from './testing/fakeCloud';
import type { RunBusy } from './useBusyRunner';
import { useSignInActions } from './useSignInActions';

function signIn({ failCancel = false } = {}) {
  const cloud = createFakeCloud({ 'sam@example.com': 'correct horse' });
  const seen = { steps: [] as string[], said: [] as string[], failures: [] as unknown[], runners: [] as string[] };
  const services = {
    loadCloudModule: async () => cloud.module,
    async syncReminder(state: AppState | null) {
      seen.steps.push(state === null ? 'cancel reminder' : 'plan reminder');
      if (failCancel) throw new Error('Unable to reach the reminder service');
    },
  };
  const logout = cloud.module.logout;
  cloud.module.logout = () => (seen.steps.push('logout'), logout());
  const runner =
    (name: string): RunBusy =>
    async (action, successText = '') => {
      seen.runners.push(name);
      try {
        await action();
        seen.said.push(successText);
      } catch (failure) {
        seen.failures.push(failure);
      }
    };
  const hook = renderHook(() => useSignInActions(services, runner('one at a time'), runner('ahead of the running one')));
  return { ...hook, cloud, seen };
}

/** The welcome form's submission with these fields. */
function submission(fields: Record<string, string>): FormEvent<HTMLFormElement> {
  const form = document.createElement('form');
  for (const [name, value] of Object.entries(fields)) {
    const input = document.createElement('input');
    input.name = name;
    input.value = value;
    form.append(input);
  }
  let prevented = false;
  return {
    currentTarget: form,
    preventDefault: () => void (prevented = true),
    get defaultPrevented() {
      return prevented;
    },
  } as unknown as FormEvent<HTMLFormElement>;
}

describe('the welcome form', () => {
  it.each([
    ['login', ['login'], '', 'login', 'sam@example.com'],
    ['register', ['register'], '', 'register', 'new@example.com'],
    ['reset', ['resetPassword'], 'If an account matches that email, a reset link is on its way.', 'login', null],
  ] as const)('in %s mode calls the cloud once and says what it should', async (mode, calls, said, modeAfter, signedIn) => {
    const { result, cloud, seen } = signIn();
    let account: string | null = null;
    cloud.module.watchAuth((user) => (account = user?.email ?? null));
    act(() => result.current.setWelcomeMode(mode as WelcomeMode));
    const email = mode === 'register' ? 'new@example.com' : 'sam@example.com';
    const event = submission({ email, password: 'correct horse' });

    await act(() => result.current.submitWelcome(event));
    expect(event.defaultPrevented).toBe(true);
    expect(cloud.calls).toEqual(calls);
    expect(seen.said).toEqual([said]);
    expect(result.current.welcomeMode).toBe(modeAfter);
    expect(account).toBe(signedIn);
  });

  it('signs in with Google', async () => {
    const { result, cloud } = signIn();
    await act(() => result.current.signInWithGoogle());
    expect(cloud.calls).toEqual(['loginGoogle']);
  });
});

describe('signing out', () => {
  it('cancels this device’s reminder first, without waiting for a running action', async () => {
    const { result, seen } = signIn();
    await act(() => result.current.signOut());
    expect(seen.steps).toEqual(['cancel reminder', 'logout']);
    expect(seen.failures).toEqual([]);
    expect(seen.runners).toEqual(['ahead of the running one']);
  });

  it('still signs out when the cancel fails, then reports that failure', async () => {
    const { result, seen } = signIn({ failCancel: true });
    await act(() => result.current.signOut());
    expect(seen.steps).toEqual(['cancel reminder', 'logout']);
    expect(seen.failures).toEqual([new Error('Unable to reach the reminder service')]);
  });
});
