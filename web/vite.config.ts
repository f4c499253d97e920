import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import appConfig from '../app.config.json' with { type: 'json' };

// The page and the host read the same application configuration, so the
// identity, the head of the start page and the cloud endpoints cannot drift.
const identity = appConfig.identity;

export default defineConfig({
  base: '/',
  plugins: [
    react(),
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
  },
});
