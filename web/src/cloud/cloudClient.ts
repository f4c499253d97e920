import { initializeApp, type FirebaseApp } from 'firebase/app';
import {
  browserLocalPersistence,
  browserSessionPersistence,
  connectAuthEmulator,
  indexedDBLocalPersistence,
  initializeAuth,
  type Auth,
  type Persistence,
} from 'firebase/auth';
import { connectFirestoreEmulator, getFirestore, type Firestore } from 'firebase/firestore/lite';
import type { CloudSettings } from './cloudSettings';

export interface CloudClient {
  app: FirebaseApp;
  auth: Auth;
  db: Firestore;
}

export interface CloudClientOptions {
  /** A phone keeps the signed-in state in IndexedDB only. */
  phone: boolean;
  /** A second client in one process (tests) needs a name of its own. */
  name?: string;
}

/**
 * Where the signed-in user is kept everywhere but on a phone. The library's
 * IndexedDB keeping looks at IndexedDB every 800 ms for the life of the page;
 * local storage is told of changes by an event and is not polled. Listed
 * after it, the IndexedDB keeping still finds a user signed in by an earlier
 * version, who is then moved to local storage and stays signed in.
 */
const signInKeeping: Persistence[] = [browserLocalPersistence, indexedDBLocalPersistence, browserSessionPersistence];

/** The client app, its sign-in instance and its document handle, made in that order. */
export function createCloudClient(settings: CloudSettings, { phone, name }: CloudClientOptions): CloudClient {
  const options = {
    apiKey: settings.apiKey,
    authDomain: settings.authDomain,
    projectId: settings.projectId,
    appId: settings.appId,
  };
  const app = name === undefined ? initializeApp(options) : initializeApp(options, name);
  const auth = phone
    ? initializeAuth(app, { persistence: indexedDBLocalPersistence })
    : initializeAuth(app, { persistence: signInKeeping });
  const db = getFirestore(app);
  if (settings.emulators) {
    connectAuthEmulator(auth, settings.emulators.authOrigin, { disableWarnings: true });
    connectFirestoreEmulator(db, settings.emulators.firestoreHost, settings.emulators.firestorePort);
  }
  return { app, auth, db };
}
