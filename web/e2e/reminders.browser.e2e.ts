import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import appConfig from '../../app.config.json' with { type: 'json' };
import { bundleHarness } from './support/bundleHarness';
import { launchChromium, type BrowserSession } from './support/chromium';

// The browser path of the reminder planner in Debian's Chromium, with the
// page's clock under the test's control: timer, web notification, stored record.

const origin = 'http://localhost:4173';
const entry = fileURLToPath(new URL('./reminders.browser.entry.ts', import.meta.url));
const noHost = fileURLToPath(new URL('./reminders.noHost.ts', import.meta.url));

// The desktop bridge is swapped for one the browser path must never reach.
const harnessConfig = {
  define: { __KNT_DESKTOP_PLATFORM__: JSON.stringify(appConfig.platform.name) },
  resolve: { alias: [{ find: /^.*\/platform\/hostChannel$|^\.\/hostChannel$|^\.\.\/platform\/hostChannel$/, replacement: noHost }] },
};

let session: BrowserSession;
let page: Page;
let harness: string;

beforeAll(async () => {
  harness = await bundleHarness(entry, harnessConfig, 'reminder');
  session = await launchChromium();
  await session.context.grantPermissions(['notifications'], { origin });
  await session.context.route(`${origin}/**`, (route) =>
    route.fulfill({ contentType: 'text/html', body: '<!doctype html><title>reminders</title>' }),
  );
});

afterAll(async () => {
  await session?.close();
});

async function openPage(): Promise<void> {
  page = await session.context.newPage();
  // Time stands still from 08:30 on, so only the test moves it.
  await page.clock.install({ time: new Date('2024-03-01T08:29:00.000Z') });
  await page.addInitScript(() => {
    const shown: { title: string; body?: string; tag?: string; silent?: boolean | null }[] = [];
    const Original = window.Notification;
    class Recording extends Original {
      constructor(title: string, options?: NotificationOptions) {
        super(title, options);
        shown.push({ title, body: options?.body, tag: options?.tag, silent: options?.silent });
      }
    }
    Object.defineProperty(window, 'Notification', { value: Recording, configurable: true, writable: true });
    (window as unknown as { shownNotifications: typeof shown }).shownNotifications = shown;
  });
  await page.goto(`${origin}/`);
  await page.clock.pauseAt(new Date('2024-03-01T08:30:00.000Z'));
  await page.addScriptTag({ type: 'module', content: harness });
  await page.waitForFunction(() => 'reminderHarness' in window);
}

describe('reminders in a browser', () => {
  it('schedule a timer, show one web notification when it runs out, and never again for that round', async () => {
    await openPage();
    const scheduled = await page.evaluate(async () => {
      const h = window.reminderHarness;
      const state = h.stateWith(h.workingDay(h.deviceId));
      await h.syncReminder(null);
      await h.syncReminder(state, async () => structuredClone(state));
      return h.readPlannedReminder();
    });
    expect(scheduled).toMatchObject({ due: Date.parse('2024-03-01T09:00:00.000Z'), native: false, delivered: false });

    await page.clock.runFor(30 * 60_000 - 1_000);
    expect(await page.evaluate(() => (window as unknown as { shownNotifications: unknown[] }).shownNotifications)).toEqual([]);

    await page.clock.runFor(1_000);
    await page.waitForFunction(() => window.reminderHarness.readPlannedReminder()?.delivered === true);
    const shown = await page.evaluate(() => (window as unknown as { shownNotifications: unknown[] }).shownNotifications);
    expect(shown).toEqual([
      { title: 'Kinetta. The chair can wait.', body: expect.stringMatching(/^Time for .+\.$/), tag: 'kinetta', silent: false },
    ]);

    // A reload keeps the delivered round: planning the same state again shows nothing more.
    await page.reload();
    await page.addScriptTag({ type: 'module', content: harness });
    await page.waitForFunction(() => 'reminderHarness' in window);
    const afterReload = await page.evaluate(async () => {
      const h = window.reminderHarness;
      const state = h.stateWith(h.workingDay(h.deviceId));
      await h.syncReminder(null);
      await h.syncReminder(state);
      return { record: h.readPlannedReminder(), errors: h.errors };
    });
    await page.clock.runFor(60 * 60_000);
    expect(afterReload).toMatchObject({ record: { delivered: true }, errors: [] });
    expect(await page.evaluate(() => (window as unknown as { shownNotifications: unknown[] }).shownNotifications)).toEqual([]);
    await page.close();
  });
});

describe('the page domain in a browser', () => {
  it('passes every test vector under the browser’s own locale and time-zone data', async () => {
    await openPage();
    const failures = await page.evaluate(() => window.reminderHarness.runVectors().filter((r) => !r.pass));
    expect(failures).toEqual([]);
    await page.close();
  });
});
