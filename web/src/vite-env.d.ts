/// <reference types="vite/client" />
declare const __KNT_APP_CONFIG__: typeof import('../../app.config.json');
