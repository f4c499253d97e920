import { describe, expect, it } from 'vitest';
import { buildCloudSettings } from './cloudSettings';

// Values of its own, so that nothing here can come from the build's configuration.
const committed: typeof __KNT_APP_CONFIG__.cloud = {
  apiKey: 'demo-key',
  authDomain: 'demo-desk.firebaseapp.com',
  projectId: 'demo-desk',
  appId: '1:1:web:1',
  connectorOrigin: 'http://127.0.0.1:19199',
  emulators: { host: '127.0.0.1', authPort: 19099, firestorePort: 18080, connectorPort: 19199 },
};

describe('the build’s cloud settings', () => {
  it('use the local emulators for the committed demo project', () => {
    expect(buildCloudSettings(committed, {})).toEqual({
      apiKey: 'demo-key',
      authDomain: 'demo-desk.firebaseapp.com',
      projectId: 'demo-desk',
      appId: '1:1:web:1',
      connectorOrigin: 'http://127.0.0.1:19199',
      emulators: { authOrigin: 'http://127.0.0.1:19099', firestoreHost: '127.0.0.1', firestorePort: 18080 },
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
    ['an empty override keeps the committed value', { VITE_FIREBASE_PROJECT_ID: '' }, 'demo-desk', true],
    ['another demo project still uses the emulators', { VITE_FIREBASE_PROJECT_ID: 'demo-other' }, 'demo-other', true],
  ])('%s', (_, env, projectId, emulated) => {
    const settings = buildCloudSettings(committed, env);
    expect(settings.projectId).toBe(projectId);
    expect(settings.emulators !== null).toBe(emulated);
  });
});
