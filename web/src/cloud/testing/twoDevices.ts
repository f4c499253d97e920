import { deleteApp } from 'firebase/app';
import { EmailAuthProvider, signInWithCredential } from 'firebase/auth';
import { inject } from 'vitest';
import { registerAccount } from '../account';
import type { CloudClient } from '../cloudClient';
import { emulatorClient, freshEmail } from './emulatorClient';
import { startFaultProxy, type FaultProxy } from './faultProxy';

/** One new account on two devices: this one reaches the document store through a fault proxy, the other directly. */
export interface TwoDevices {
  proxy: FaultProxy;
  thisClient: CloudClient;
  otherClient: CloudClient;
  uid: string;
}

const password = 'correct horse battery';

export async function openTwoDevices(): Promise<TwoDevices> {
  const proxy = await startFaultProxy(inject('devCloud').ports.firestore);
  const thisClient = emulatorClient(proxy.port);
  const otherClient = emulatorClient();
  const email = freshEmail();
  await registerAccount(thisClient.auth, email, password);
  await signInWithCredential(otherClient.auth, EmailAuthProvider.credential(email, password));
  return { proxy, thisClient, otherClient, uid: thisClient.auth.currentUser!.uid };
}

export async function closeTwoDevices({ proxy, thisClient, otherClient }: TwoDevices): Promise<void> {
  await Promise.all([thisClient, otherClient].map((client) => deleteApp(client.app)));
  await proxy.close();
}
