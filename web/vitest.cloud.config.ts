import { defineConfig } from 'vitest/config';
import appConfig from '../app.config.json' with { type: 'json' };

// The cloud repository and sign-in against the real local emulators.
export default defineConfig({
  define: {
    __KNT_APP_CONFIG__: JSON.stringify(appConfig),
    __KNT_DESKTOP_PLATFORM__: JSON.stringify(appConfig.platform.name),
  },
  test: {
    environment: 'node',
    include: ['src/cloud/**/*.emulator-test.ts'],
    globalSetup: ['src/cloud/testing/devCloudSetup.ts'],
    testTimeout: 30_000,
    hookTimeout: 90_000,
  },
});
