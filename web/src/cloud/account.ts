import {
  GoogleAuthProvider,
  browserPopupRedirectResolver,
  createUserWithEmailAndPassword,
  onAuthStateChanged,
  sendPasswordResetEmail,
  signInWithCredential,
  signInWithEmailAndPassword,
  signInWithPopup,
  signOut,
  type Auth,
} from 'firebase/auth';
import type { AccountUser } from './cloudContract';

export const signInForTokenText = 'Sign in to connect your assistant.';
export const googleWithoutAccountText = 'Google sign-in did not return an account. Please try again.';

/** The phone app's native sign-in plugin. */
export interface PhoneAuthenticationPlugin {
  signInWithGoogle(options: { skipNativeAuth: boolean }): Promise<{ credential?: { idToken?: string | null } | null }>;
  signOut(): Promise<void>;
}

/** Where the page runs decides how Google sign-in and sign-out happen. */
export interface SignInPlatform {
  kind(): 'phone' | 'desktop' | 'browser';
  /** Runs a host command (desktop only). */
  invoke<T>(cmd: string): Promise<T>;
  phoneAuthentication(): PhoneAuthenticationPlugin;
}

export function watchAuthOf(auth: Auth, callback: (user: AccountUser | null) => void): () => void {
  return onAuthStateChanged(auth, (user) => callback(user ? { id: user.uid, email: user.email ?? null } : null));
}

export async function loginWithPassword(auth: Auth, email: string, password: string): Promise<void> {
  await signInWithEmailAndPassword(auth, email, password);
}

export async function registerAccount(auth: Auth, email: string, password: string): Promise<void> {
  await createUserWithEmailAndPassword(auth, email, password);
}

export async function sendResetMail(auth: Auth, email: string): Promise<void> {
  await sendPasswordResetEmail(auth, email);
}

export async function currentIdToken(auth: Auth): Promise<string> {
  // Early in a page load the restored sign-in may not be known yet.
  await auth.authStateReady();
  const user = auth.currentUser;
  if (!user) throw new Error(signInForTokenText);
  return user.getIdToken();
}

async function signInWithGoogleIdToken(auth: Auth, idToken: unknown): Promise<void> {
  if (typeof idToken !== 'string' || idToken === '') throw new Error(googleWithoutAccountText);
  await signInWithCredential(auth, GoogleAuthProvider.credential(idToken));
}

export async function loginWithGoogle(auth: Auth, platform: SignInPlatform): Promise<void> {
  switch (platform.kind()) {
    case 'phone': {
      const answer = await platform.phoneAuthentication().signInWithGoogle({ skipNativeAuth: true });
      await signInWithGoogleIdToken(auth, answer?.credential?.idToken);
      return;
    }
    case 'desktop':
      // The host runs Google's sign-in in the system browser and answers the ID token.
      await signInWithGoogleIdToken(auth, await platform.invoke<string>('google_sign_in'));
      return;
    case 'browser': {
      const provider = new GoogleAuthProvider();
      provider.setCustomParameters({ prompt: 'select_account' });
      // The popup's helper is handed over here, not at start-up, so starting
      // never waits on Google's script host.
      await signInWithPopup(auth, provider, browserPopupRedirectResolver);
      return;
    }
  }
}

export async function logoutFrom(auth: Auth, platform: SignInPlatform): Promise<void> {
  await signOut(auth);
  if (platform.kind() === 'phone') await platform.phoneAuthentication().signOut();
}
