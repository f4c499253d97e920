/** The desktop platform the host runs on, as the page's fixed texts name it; the host's texts are built from the same value. */
export const desktopPlatform: string = __KNT_DESKTOP_PLATFORM__;
