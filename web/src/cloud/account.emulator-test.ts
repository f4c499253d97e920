import { afterEach, beforeEach, describe, expect, inject, it } from 'vitest';
import type { AccountUser } from './cloudContract';
import {
  currentIdToken,
  googleWithoutAccountText,
  loginWithGoogle,
  loginWithPassword,
  logoutFrom,
  registerAccount,
  sendResetMail,
  signInForTokenText,
  watchAuthOf,
  type SignInPlatform,
} from './account';
import type { CloudClient } from './cloudClient';
import { closeClient, emulatorClient, freshEmail } from './testing/emulatorClient';

const password = 'correct horse battery';

/** An unsigned Google ID token, which the Auth emulator accepts in place of Google's own. */
function googleIdToken(claims: Record<string, unknown>): string {
  const part = (value: object) => Buffer.from(JSON.stringify(value)).toString('base64url');
  const now = Math.floor(Date.now() / 1000);
  return `${part({ alg: 'none', typ: 'JWT' })}.${part({ iss: 'https://accounts.google.com', iat: now, exp: now + 3600, ...claims })}.`;
}

function desktop(answer: () => Promise<unknown>, commands: string[] = []): SignInPlatform {
  return {
    kind: () => 'desktop',
    invoke: async <T,>(cmd: string) => {
      commands.push(cmd);
      return (await answer()) as T;
    },
    phoneAuthentication: () => {
      throw new Error('not a phone');
    },
  };
}

/** Every state that watchAuth reported, and a way to wait for the next one. */
function recordAuth(client: CloudClient) {
  const seen: (AccountUser | null)[] = [];
  const waiters: (() => void)[] = [];
  const stop = watchAuthOf(client.auth, (user) => {
    seen.push(user);
    waiters.splice(0).forEach((wake) => wake());
  });
  const settled = (count: number) =>
    new Promise<void>((resolve) => {
      const check = () => (seen.length >= count ? resolve() : waiters.push(check));
      check();
    });
  return { seen, settled, stop };
}

let client: CloudClient;

beforeEach(() => {
  client = emulatorClient();
});

afterEach(async () => {
  await closeClient(client);
});

describe('e-mail and password accounts', () => {
  it('reports the restored state once, then every sign-in and sign-out', async () => {
    const auth = recordAuth(client);
    await auth.settled(1);
    const email = freshEmail();
    await registerAccount(client.auth, email, password);
    await auth.settled(2);
    await logoutFrom(client.auth, desktop(async () => ''));
    await auth.settled(3);
    await loginWithPassword(client.auth, email, password);
    await auth.settled(4);
    auth.stop();

    const uid = client.auth.currentUser?.uid;
    expect(auth.seen).toEqual([null, { id: uid, email }, null, { id: uid, email }]);
  });

  it('rejects a wrong password with the library’s own error', async () => {
    const email = freshEmail();
    await registerAccount(client.auth, email, password);
    await logoutFrom(client.auth, desktop(async () => ''));
    await expect(loginWithPassword(client.auth, email, 'not the password')).rejects.toMatchObject({
      name: 'FirebaseError',
      code: expect.stringMatching(/^auth\/(wrong-password|invalid-credential)$/),
    });
    expect(client.auth.currentUser).toBeNull();
  });

  it('refuses a second account for the same address', async () => {
    const email = freshEmail();
    await registerAccount(client.auth, email, password);
    await expect(registerAccount(client.auth, email, password)).rejects.toMatchObject({ code: 'auth/email-already-in-use' });
  });

  it('asks the service to send the password-reset mail to the address', async () => {
    const email = freshEmail();
    await registerAccount(client.auth, email, password);
    await sendResetMail(client.auth, email);

    const { projectId, origins } = inject('devCloud');
    const outbox = await (await fetch(`${origins.auth}/emulator/v1/projects/${projectId}/oobCodes`)).json();
    expect(outbox.oobCodes).toContainEqual(expect.objectContaining({ email, requestType: 'PASSWORD_RESET' }));
  });
});

describe('the account token for the assistant connections', () => {
  it('is the signed-in user’s ID token, and refused while signed out', async () => {
    await expect(currentIdToken(client.auth)).rejects.toThrow(signInForTokenText);
    await registerAccount(client.auth, freshEmail(), password);
    const token = await currentIdToken(client.auth);
    const payload = JSON.parse(Buffer.from(token.split('.')[1], 'base64url').toString());
    expect(payload.user_id).toBe(client.auth.currentUser?.uid);
  });
});

describe('Google sign-in', () => {
  it('on the desktop signs in with the ID token that the host’s google_sign_in answers', async () => {
    const commands: string[] = [];
    const email = freshEmail();
    await loginWithGoogle(client.auth, desktop(async () => googleIdToken({ sub: crypto.randomUUID(), email, email_verified: true }), commands));

    expect(commands).toEqual(['google_sign_in']);
    expect(client.auth.currentUser?.email).toBe(email);
    expect(client.auth.currentUser?.providerData.map((p) => p.providerId)).toEqual(['google.com']);
  });

  it('passes a failed host command on unchanged and stays signed out', async () => {
    const failure = new Error('Google sign-in timed out.');
    await expect(loginWithGoogle(client.auth, desktop(() => Promise.reject(failure)))).rejects.toBe(failure);
    expect(client.auth.currentUser).toBeNull();
  });

  it.each([
    ['without a credential', {}],
    ['without an ID token', { credential: { idToken: null } }],
  ])('on a phone fails when the plugin answers %s', async (_, answer) => {
    const signOuts: string[] = [];
    const phone: SignInPlatform = {
      kind: () => 'phone',
      invoke: () => Promise.reject(new Error('no host')),
      phoneAuthentication: () => ({
        signInWithGoogle: async (options) => {
          expect(options).toEqual({ skipNativeAuth: true });
          return answer;
        },
        signOut: async () => {
          signOuts.push('native');
        },
      }),
    };
    await expect(loginWithGoogle(client.auth, phone)).rejects.toThrow(googleWithoutAccountText);
    await logoutFrom(client.auth, phone);
    expect(signOuts).toEqual(['native']);
  });
});
