import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium, type BrowserContext } from 'playwright-core';

const chromiumFlags = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

export interface BrowserSession {
  context: BrowserContext;
  close(): Promise<void>;
}

/** The time zone every page runs in. */
export const pageTimeZone = 'Pacific/Auckland';

/** Debian's Chromium, headless, with a fresh profile that is removed at close. */
export async function launchChromium(viewport = { width: 1220, height: 880 }): Promise<BrowserSession> {
  const profile = mkdtempSync(join(tmpdir(), 'kinetta-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.KNT_CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: chromiumFlags,
    viewport,
    locale: 'en-NZ',
    timezoneId: pageTimeZone,
  });
  let closed = false;
  return {
    context,
    async close() {
      if (closed) return;
      closed = true;
      // Requests still being carried over to the local services end with the browser.
      await context.unrouteAll({ behavior: 'ignoreErrors' });
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}
