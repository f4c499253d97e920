import { defineConfig } from 'vitest/config';
import appConfig from '../app.config.json' with { type: 'json' };

// The cloud repository and sign-in against the real local emulators.
export default defineConfig({
  define: {
    __KNT_APP_CONFIG__: JSON.stringify(appConfig),
  },
  test: {
    environment: 'node',
    include: ['src/cloud/**/*.emulator-test.ts'],
    globalSetup: ['src/cloud/testing/devCloudSetup.ts'],
    testTimeout: 30_000,
    hookTimeout: 90_000,
  },
});
