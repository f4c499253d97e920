import { useRef, useState, type FormEvent } from 'react';
import type { WelcomeMode } from '../pages/WelcomePage';
import type { ShellServices } from './shellServices';
import type { RunBusy } from './useBusyRunner';

export const resetSentText = 'If an account matches that email, a reset link is on its way.';

type SignInServices = Pick<ShellServices, 'loadCloudModule' | 'syncReminder'>;

/**
 * Signing in from the welcome form or with Google, and signing out. Signing
 * out runs through `runAhead`: it must work at once while another action hangs.
 */
export function useSignInActions({ loadCloudModule, syncReminder }: SignInServices, runBusy: RunBusy, runAhead: RunBusy) {
  const [welcomeMode, setWelcomeMode] = useState<WelcomeMode>('login');
  // Read and written at once, outside rendering.
  const signingOut = useRef(false);

  async function submitWelcome(event: FormEvent<HTMLFormElement>): Promise<void> {
    event.preventDefault();
    const form = new FormData(event.currentTarget);
    const mode = welcomeMode;
    await runBusy(
      async () => {
        const cloud = await loadCloudModule();
        const email = String(form.get('email') ?? '');
        const password = String(form.get('password') ?? '');
        if (mode === 'reset') {
          await cloud.resetPassword(email);
          setWelcomeMode('login');
        } else if (mode === 'register') {
          await cloud.register(email, password);
        } else {
          await cloud.login(email, password);
        }
      },
      mode === 'reset' ? resetSentText : '',
    );
  }

  async function signInWithGoogle(): Promise<void> {
    await runBusy(async () => {
      const cloud = await loadCloudModule();
      await cloud.loginGoogle();
    });
  }

  async function signOut(): Promise<void> {
    // A second click while leaving changes nothing.
    if (signingOut.current) return;
    signingOut.current = true;
    try {
      await runAhead(leave);
    } finally {
      signingOut.current = false;
    }
  }

  async function leave(): Promise<void> {
    // Leaving the account matters more than the host reminder: sign out
    // even when cancelling fails, then report that failure.
    let cancelFailure: { failure: unknown } | null = null;
    try {
      await syncReminder(null);
    } catch (failure) {
      cancelFailure = { failure };
    }
    const cloud = await loadCloudModule();
    await cloud.logout();
    if (cancelFailure) throw cancelFailure.failure;
  }

  return { welcomeMode, setWelcomeMode, submitWelcome, signInWithGoogle, signOut };
}
