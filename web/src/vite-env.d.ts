/// <reference types="vite/client" />
declare const __KNT_APP_CONFIG__: typeof import('../../app.config.json');
declare const __KNT_DESKTOP_PLATFORM__: string;
