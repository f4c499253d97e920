import { deleteApp } from 'firebase/app';
import { inject } from 'vitest';
import { createCloudClient, type CloudClient } from '../cloudClient';
import type { CloudSettings } from '../cloudSettings';

let clients = 0;

/** Settings that point the cloud client at this run's private emulators (the document store at `firestorePort`, when given). */
export function emulatorSettings(firestorePort?: number): CloudSettings {
  const { projectId, origins, ports } = inject('devCloud');
  return {
    apiKey: 'demo-api-key',
    authDomain: `${projectId}.firebaseapp.com`,
    projectId,
    appId: '1:000000000000:web:0000000000000000000000',
    connectorOrigin: origins.connector,
    emulators: { authOrigin: origins.auth, firestoreHost: '127.0.0.1', firestorePort: firestorePort ?? ports.firestore },
  };
}

/** A client of its own, as a second device or a fresh page load would have. */
export function emulatorClient(firestorePort?: number): CloudClient {
  clients += 1;
  return createCloudClient(emulatorSettings(firestorePort), { phone: false, name: `test-client-${clients}` });
}

export function freshEmail(): string {
  return `person-${crypto.randomUUID()}@example.com`;
}

export async function closeClient(client: CloudClient): Promise<void> {
  await deleteApp(client.app);
}
