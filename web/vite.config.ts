import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { iconWeights } from './iconWeights.js';

// The page and the host read the same application configuration, so the
// identity, the head of the start page and the cloud endpoints cannot drift.
const configPath =
  process.env.KINETTA_APP_CONFIG || fileURLToPath(new URL('../app.config.json', import.meta.url));
const appConfig = JSON.parse(readFileSync(configPath, 'utf8')) as typeof import('../app.config.json');
const identity = appConfig.identity;

export default defineConfig({
  base: '/',
  plugins: [
    react(),
    // The page draws every icon in the regular weight, and the play symbol solid as well.
    iconWeights((icon) => (icon === 'Play' ? ['regular', 'fill'] : ['regular'])),
    {
      name: 'kinetta-identity',
      transformIndexHtml(html) {
        return html
          .replaceAll('%KNT_LANG%', identity.language)
          .replaceAll('%KNT_THEME%', identity.themeColor)
          .replaceAll('%KNT_DESCRIPTION%', identity.pageDescription)
          .replaceAll('%KNT_TITLE%', identity.productName);
      },
    },
  ],
  define: {
    __KNT_APP_CONFIG__: JSON.stringify(appConfig),
    // On its own, so texts naming it do not carry a copy of the whole configuration.
    __KNT_DESKTOP_PLATFORM__: JSON.stringify(appConfig.platform.name),
  },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
  },
  test: {
    environment: 'node',
    include: ['src/**/*.test.{ts,tsx}'],
    // A busy machine (CI runs the host build beside the page tests) must not
    // turn a slow render into a failure.
    testTimeout: 30_000,
  },
});
