import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import appConfig from '../../app.config.json' with { type: 'json' };
import { bundleHarness } from './support/bundleHarness';
import { pageSessionForFile } from './support/filePageSession';
import type { PageSession } from './support/pageSession';

// The signed-in user as the page keeps it, in Debian's Chromium against the
// built page and the local Auth emulator: a user whom an earlier version kept
// in IndexedDB is carried over, and nothing polls the store afterwards.

const entry = fileURLToPath(new URL('./signInKeeping.entry.ts', import.meta.url));
const storageKey = `firebase:authUser:${appConfig.cloud.apiKey}:[DEFAULT]`;
const harnessConfig = { define: { __KNT_APP_CONFIG__: JSON.stringify(appConfig) } };
const account = { email: `kept.${Date.now()}@example.com`, password: 'a patient password' };

/** Where the page's origin holds the signed-in user: IndexedDB, local storage, both or neither. */
function keptIn(page: Page): Promise<{ indexedDb: boolean; localStorage: boolean }> {
  return page.evaluate(async (key) => {
    const inIndexedDb = await new Promise<boolean>((resolve, reject) => {
      const request = indexedDB.open('firebaseLocalStorageDb');
      request.onerror = () => reject(request.error);
      request.onsuccess = () => {
        const db = request.result;
        if (!db.objectStoreNames.contains('firebaseLocalStorage')) {
          db.close();
          resolve(false);
          return;
        }
        const read = db.transaction('firebaseLocalStorage', 'readonly').objectStore('firebaseLocalStorage').get(key);
        read.onerror = () => reject(read.error);
        read.onsuccess = () => {
          db.close();
          resolve(read.result !== undefined);
        };
      };
    });
    return { indexedDb: inIndexedDb, localStorage: window.localStorage.getItem(key) !== null };
  }, storageKey);
}

let session: PageSession;
let page: Page;
let harness: string;

pageSessionForFile(async (started, opened) => {
  [session, page] = [started, opened];
  harness = await bundleHarness(entry, harnessConfig, 'sign-in');
  // A blank page of the page's own origin, which shares its storage.
  await session.browser.context.route(`${session.server.origin}/blank`, (route) =>
    route.fulfill({ contentType: 'text/html', body: '<!doctype html><title>blank</title>' }),
  );
  // Every interval the page sets, by its period.
  await page.addInitScript(() => {
    const periods: number[] = [];
    const setInterval = window.setInterval.bind(window);
    window.setInterval = ((handler: TimerHandler, timeout?: number, ...rest: unknown[]) => {
      periods.push(Number(timeout ?? 0));
      return setInterval(handler, timeout, ...rest);
    }) as typeof window.setInterval;
    Object.assign(window, { intervalPeriods: periods });
  });
});

const intervalPeriods = () => page.evaluate(() => (window as unknown as { intervalPeriods: number[] }).intervalPeriods);
const accountName = () => page.locator('.account-name').textContent();

describe('the signed-in user in Chromium', () => {
  it('stays signed in when an earlier version kept the user in IndexedDB', async () => {
    await page.goto(`${session.server.origin}/blank`);
    await page.addScriptTag({ type: 'module', content: harness });
    await page.waitForFunction(() => 'signUpAsBefore' in window);
    const uid = await page.evaluate(({ email, password }) => window.signUpAsBefore(email, password), account);
    expect(uid).not.toBe('');
    expect(await keptIn(page)).toEqual({ indexedDb: true, localStorage: false });
    // The earlier keeping polls its store.
    expect(await intervalPeriods()).toContain(800);

    await page.goto(`${session.server.origin}/`);
    await page.getByRole('navigation', { name: 'Main navigation' }).waitFor();
    expect(await accountName()).toBe(account.email);
    expect(await keptIn(page)).toEqual({ indexedDb: false, localStorage: true });
    expect(await intervalPeriods()).not.toContain(800);
  });

  it('keeps the user in local storage across a reload, and sets no polling interval', async () => {
    await page.reload();
    await page.getByRole('navigation', { name: 'Main navigation' }).waitFor();
    expect(await accountName()).toBe(account.email);
    expect(await keptIn(page)).toEqual({ indexedDb: false, localStorage: true });
    expect(await intervalPeriods()).not.toContain(800);
  });

  it('stays signed out after signing out and reloading', async () => {
    await page.locator('.sidebar-bottom button.quiet').click();
    await page.getByRole('heading', { name: 'Hello, you.' }).waitFor();
    await page.reload();
    await page.locator('.app-button[type=submit]:not([aria-disabled])').waitFor();
    expect(await page.getByRole('navigation', { name: 'Main navigation' }).count()).toBe(0);
    expect(await keptIn(page)).toEqual({ indexedDb: false, localStorage: false });
  });
});
