import { hostBridge } from './hostBridge';

// Which of the page's three settings it runs in: the desktop host's web view,
// a phone app's web view (through the phone bridge), or a plain browser.

export interface PhoneBridge {
  getPlatform(): string;
  Plugins?: Record<string, unknown>;
}

interface PageGlobals {
  Capacitor?: PhoneBridge;
}

function pageGlobals(): PageGlobals {
  return globalThis as PageGlobals;
}

export function phoneBridge(): PhoneBridge | undefined {
  return pageGlobals().Capacitor;
}

/** "android", "ios", or "web" in the desktop web view and every browser. */
export function phonePlatform(): string {
  const bridge = phoneBridge();
  return bridge && typeof bridge.getPlatform === 'function' ? bridge.getPlatform() : 'web';
}

export function isPhone(): boolean {
  const platform = phonePlatform();
  return platform === 'android' || platform === 'ios';
}

export function isDesktop(): boolean {
  return hostBridge() != null;
}
