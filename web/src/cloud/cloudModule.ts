// The page's road to the cloud, loaded as a chunk of its own. Its exports are
// exactly the ones the shell uses; evaluating it makes the client app, the
// sign-in instance and the document handle once.
import type { AccountUser } from './cloudContract';
import { deviceId } from '../platform/deviceId';
import { invokeHost } from '../platform/hostChannel';
import { isDesktop, isPhone, phoneBridge } from '../platform/platformDetection';
import {
  currentIdToken,
  loginWithGoogle,
  loginWithPassword,
  logoutFrom,
  registerAccount,
  sendResetMail,
  watchAuthOf,
  type PhoneAuthenticationPlugin,
  type SignInPlatform,
} from './account';
import { createCloudClient } from './cloudClient';
import { buildCloudSettings } from './cloudSettings';
import { CloudRepository as UserRepository } from './repository';

const client = createCloudClient(buildCloudSettings(), { phone: isPhone() });

const pagePlatform: SignInPlatform = {
  kind: () => (isPhone() ? 'phone' : isDesktop() ? 'desktop' : 'browser'),
  invoke: (cmd) => invokeHost(cmd),
  phoneAuthentication() {
    const plugin = phoneBridge()?.Plugins?.FirebaseAuthentication;
    if (!plugin) throw new Error('The phone app is missing its FirebaseAuthentication plugin.');
    return plugin as PhoneAuthenticationPlugin;
  },
};

const repositoryEnvironment = { db: client.db, deviceId, now: () => Date.now() };

export class CloudRepository extends UserRepository {
  constructor(uid: string) {
    super(uid, repositoryEnvironment);
  }
}

export function watchAuth(callback: (user: AccountUser | null) => void): () => void {
  return watchAuthOf(client.auth, callback);
}

export function login(email: string, password: string): Promise<void> {
  return loginWithPassword(client.auth, email, password);
}

export function register(email: string, password: string): Promise<void> {
  return registerAccount(client.auth, email, password);
}

export function resetPassword(email: string): Promise<void> {
  return sendResetMail(client.auth, email);
}

export function loginGoogle(): Promise<void> {
  return loginWithGoogle(client.auth, pagePlatform);
}

export function logout(): Promise<void> {
  return logoutFrom(client.auth, pagePlatform);
}

export function accountToken(): Promise<string> {
  return currentIdToken(client.auth);
}
