import { describe, expect, it } from 'vitest';
import { buildCloudSettings } from './cloudSettings';

const committed = __KNT_APP_CONFIG__.cloud;

describe('the build’s cloud settings', () => {
  it('use the local emulators for the committed demo project', () => {
    expect(buildCloudSettings(committed, {})).toEqual({
      apiKey: committed.apiKey,
      authDomain: committed.authDomain,
      projectId: committed.projectId,
      appId: committed.appId,
      connectorOrigin: committed.connectorOrigin,
      emulators: {
        authOrigin: `http://${committed.emulators.host}:${committed.emulators.authPort}`,
        firestoreHost: committed.emulators.host,
        firestorePort: committed.emulators.firestorePort,
      },
    });
  });

  it('take a real project’s web configuration from the build environment, without emulators', () => {
    const settings = buildCloudSettings(committed, {
      VITE_FIREBASE_API_KEY: 'AIzaSyExampleExampleExampleExample0000',
      VITE_FIREBASE_AUTH_DOMAIN: 'kinetta-prod.firebaseapp.com',
      VITE_FIREBASE_PROJECT_ID: 'kinetta-prod',
      VITE_FIREBASE_APP_ID: '1:123:web:abc',
      VITE_CONNECTOR_ORIGIN: 'https://connect.example.com',
    });
    expect(settings).toEqual({
      apiKey: 'AIzaSyExampleExampleExampleExample0000',
      authDomain: 'kinetta-prod.firebaseapp.com',
      projectId: 'kinetta-prod',
      appId: '1:123:web:abc',
      connectorOrigin: 'https://connect.example.com',
      emulators: null,
    });
  });

  it.each([
    ['an empty override keeps the committed value', { VITE_FIREBASE_PROJECT_ID: '' }, committed.projectId, true],
    ['another demo project still uses the emulators', { VITE_FIREBASE_PROJECT_ID: 'demo-other' }, 'demo-other', true],
  ])('%s', (_, env, projectId, emulated) => {
    const settings = buildCloudSettings(committed, env);
    expect(settings.projectId).toBe(projectId);
    expect(settings.emulators !== null).toBe(emulated);
  });
});
