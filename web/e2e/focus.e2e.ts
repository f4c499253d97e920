import type { Locator, Page } from 'playwright-core';
import appConfig from '../../app.config.json' with { type: 'json' };
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium, type BrowserSession } from './support/chromium';
import { launchCloud, type DevCloud } from './support/devCloud';
import { serveDist, type PageServer } from './support/serveDist';
import { accountId, localMinuteAgo, openDevice, openSignedIn, seedActivity } from './todayActivitySupport';

const minute = 60_000;
const account = { email: `focus.${Date.now()}@example.com`, password: 'a patient password' };

let cloud: DevCloud;
let server: PageServer;
// The user's device, and another device of the same account that changes the day behind its back.
let mine: BrowserSession;
let theirs: BrowserSession;
let page: Page;
let other: Page;

beforeAll(async () => {
  [cloud, server, mine, theirs] = await Promise.all([launchCloud(), serveDist(), launchChromium(), launchChromium()]);
  page = await openDevice(mine, cloud);
  other = await openDevice(theirs, cloud);
  // Deleting asks first; the user agrees.
  page.on('dialog', (dialog) => void dialog.accept());
});

afterAll(async () => {
  await mine?.close();
  await theirs?.close();
  await server?.close();
  await cloud?.stop();
});

const prompt = () => page.getByRole('region', { name: 'Time to move' });
const rows = () => page.locator('.activity-row');
const statusLine = () => page.locator('.content > .message[role=status]');

/** What holds the keyboard: a short description a test can compare. */
function focused(on: Page = page): Promise<string> {
  return on.evaluate(() => {
    const element = document.activeElement;
    if (!element || element === document.body) return '(page)';
    return `${element.tagName.toLowerCase()}: ${(element.getAttribute('aria-label') || element.textContent || '').trim()}`;
  });
}

const described = async (locator: Locator) =>
  locator.evaluate((element) => `${element.tagName.toLowerCase()}: ${(element.getAttribute('aria-label') || element.textContent || '').trim()}`);

async function showToday() {
  await page.getByRole('navigation', { name: 'Main navigation' }).getByRole('button', { name: 'Today' }).click();
  await page.locator('nav button[aria-current=page]', { hasText: 'Today' }).waitFor();
}

async function pressOn(locator: Locator, key = 'Enter') {
  await locator.focus();
  await page.keyboard.press(key);
}

// The user comes back to the window from elsewhere: the page reads the account again.
async function returnToWindow() {
  await page.evaluate(() => {
    window.dispatchEvent(new Event('blur'));
    window.dispatchEvent(new Event('focus'));
  });
}

async function dayAction(on: Page, name: string, minutesAgo: number) {
  await on.getByRole('button', { name, exact: true }).click();
  const dialog = on.getByRole('dialog', { name });
  await dialog.getByLabel('Time').fill(await localMinuteAgo(on, minutesAgo * minute));
  await dialog.getByRole('button', { name: 'Confirm' }).click();
  await Promise.race([dialog.waitFor({ state: 'detached' }), dialog.getByRole('alert').waitFor().then(async () => {
    throw new Error(`${name}: ${await dialog.getByRole('alert').textContent()}`);
  })]);
}

describe('the keyboard after the user’s own action, in Chromium', () => {
  it.each([
    ['Done', 'Nice one. Movement logged.'],
    ['Skip this one', 'Skipped. Another nudge next time.'],
    ['Snooze 10 min', null],
  ])('goes from %s in the reminder prompt to the day’s buttons', async (answer, said) => {
    if (answer === 'Done') {
      await openSignedIn(page, server.origin, account, true);
      await dayAction(page, 'Start my day', 59);
      await page.clock.fastForward(minute);
    } else {
      await page.clock.fastForward(60 * minute);
    }
    await prompt().waitFor();
    await pressOn(prompt().getByRole('button', { name: answer }));
    await prompt().waitFor({ state: 'detached' });
    if (said) await statusLine().filter({ hasText: said }).waitFor();
    await expect.poll(() => focused()).toBe('button: Take a break');
  });

  it('goes from a deleted activity to the next row, then the one before, then the list’s heading on Today', async () => {
    // Two rows now: the skipped move (newest) above the done one; one more, logged by hand, on top.
    await page.locator('.page-heading').getByRole('button', { name: 'Log activity' }).click();
    await page.getByRole('dialog', { name: 'Log activity' }).getByLabel('What did you do?').fill('Stairs');
    await page.getByRole('button', { name: 'Save activity' }).click();
    await statusLine().filter({ hasText: 'Activity saved.' }).waitFor();
    await expect.poll(() => rows().count()).toBe(3);

    for (const [index, expected] of [[0, () => described(rows().first())], [1, () => described(rows().first())]] as const) {
      const next = index === 0 ? await described(rows().nth(1)) : null;
      await pressOn(rows().nth(index));
      await page.getByRole('dialog', { name: 'Edit activity' }).waitFor();
      await pressOn(page.getByRole('button', { name: 'Delete' }));
      await statusLine().filter({ hasText: 'Activity deleted.' }).waitFor();
      await page.getByRole('dialog').waitFor({ state: 'detached' });
      // The first time the row below took its place; the second time, the row above.
      await expect.poll(() => focused()).toBe(next ?? (await expected()));
    }

    await pressOn(rows().first());
    await pressOn(page.getByRole('button', { name: 'Delete' }));
    await expect.poll(() => rows().count()).toBe(0);
    await expect.poll(() => focused()).toBe('h2: Today’s movement');
  });

  it('goes from a deleted activity to the row before, then the search field on the Activity page', async () => {
    const uid = await accountId(cloud, account);
    const at = new Date(await page.evaluate(() => Date.now()) - 5 * minute).toISOString();
    for (const [id, name] of [['focus-1', 'Lunges'], ['focus-2', 'Squats']]) {
      await seedActivity(cloud, uid, { id, exerciseId: null, name, amount: 10, unit: 'reps', at, status: 'done', note: '' });
    }
    await page.getByRole('navigation', { name: 'Main navigation' }).getByRole('button', { name: 'Activity' }).click();
    await expect.poll(() => rows().count()).toBe(2);
    const first = await described(rows().first());

    await pressOn(rows().last());
    await pressOn(page.getByRole('button', { name: 'Delete' }));
    await expect.poll(() => rows().count()).toBe(1);
    await expect.poll(() => focused()).toBe(first);

    await pressOn(rows().first());
    await pressOn(page.getByRole('button', { name: 'Delete' }));
    await expect.poll(() => rows().count()).toBe(0);
    await expect.poll(() => focused()).toBe('input: ');
    expect(await page.evaluate(() => document.activeElement?.id)).toBe('activity-search');
  });

  it.each([
    ['nowhere', null],
    ['on “View activity”', 'View activity'],
  ])('stays %s when another device ends the day', async (_, holder) => {
    await showToday();
    // A new day starts after the last one ended; the two devices' clocks agree.
    await page.clock.fastForward(2 * minute);
    await other.clock.setSystemTime(await page.evaluate(() => Date.now()));
    if (holder === null) {
      await openSignedIn(other, server.origin, account, false);
    } else {
      await dayAction(other, 'Start my day', 0);
    }
    await returnToWindow();
    await page.getByRole('button', { name: 'End my day' }).waitFor();
    const before = holder ? `button: ${holder}` : '(page)';
    if (holder) await page.getByRole('button', { name: holder }).focus();
    else await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
    expect(await focused()).toBe(before);

    await dayAction(other, 'End my day', 0);
    await returnToWindow();
    await page.getByRole('button', { name: 'Start my day' }).waitFor();
    expect(await focused()).toBe(before);
  });

  it('goes to “Start my day” when the user ends the day here', async () => {
    await showToday();
    await page.clock.fastForward(2 * minute);
    await dayAction(page, 'Start my day', 0);
    await pressOn(page.getByRole('button', { name: 'End my day' }));
    const dialog = page.getByRole('dialog', { name: 'End my day' });
    await pressOn(dialog.getByRole('button', { name: 'Confirm' }));
    await dialog.waitFor({ state: 'detached' });
    await page.getByRole('button', { name: 'Start my day' }).waitFor();
    await expect.poll(() => focused()).toBe('button: Start my day');
  });

  it('goes from “Dismiss setup suggestion” to the day’s buttons', async () => {
    await showToday();
    await pressOn(page.getByRole('button', { name: 'Dismiss setup suggestion' }));
    await page.locator('.onboarding').waitFor({ state: 'detached' });
    await expect.poll(() => focused()).toBe('button: Start my day');
  });

  it('goes from “Use this device for reminders” to the day’s buttons', async () => {
    await page.clock.fastForward(2 * minute);
    await other.clock.setSystemTime(await page.evaluate(() => Date.now()));
    await dayAction(other, 'Start my day', 0);
    await returnToWindow();
    const claim = page.getByRole('button', { name: 'Use this device for reminders' });
    await pressOn(claim);
    await claim.waitFor({ state: 'detached' });
    await expect.poll(() => focused()).toBe('button: Take a break');
  });

  it('goes from a move switched off while only enabled moves are shown to the card beside it, then to the filter', async () => {
    await page.getByRole('navigation', { name: 'Main navigation' }).getByRole('button', { name: 'My moves' }).click();
    await pressOn(page.getByRole('checkbox', { name: 'Enable Ring push-ups' }), 'Space');
    await expect.poll(() => page.getByRole('checkbox', { name: 'Enable Ring push-ups' }).isChecked()).toBe(true);
    await page.getByRole('checkbox', { name: 'Only enabled moves' }).check();

    await pressOn(page.getByRole('checkbox', { name: 'Enable Push-ups' }), 'Space');
    await page.getByRole('checkbox', { name: 'Enable Push-ups' }).waitFor({ state: 'detached' });
    await expect.poll(() => focused()).toBe('input: Enable Ring push-ups');
    await page.keyboard.press('Space');
    await page.getByRole('region', { name: 'Push' }).waitFor({ state: 'detached' });
    await expect.poll(() => page.evaluate(() => document.activeElement?.id)).toBe('moves-enabled-only');
    await page.getByRole('checkbox', { name: 'Only enabled moves' }).uncheck();
  });

  it('stays where the user pressed during a save, not on the switch that started it', async () => {
    const { host, firestorePort } = appConfig.cloud.emulators;
    let release!: () => void;
    const released = new Promise<void>((resolve) => (release = resolve));
    const store = (url: URL) => url.host === `${host}:${firestorePort}`;
    // The store answers only once the user has pressed elsewhere.
    await page.route(store, async (route) => {
      await released;
      await route.fallback();
    });
    const squats = page.getByRole('checkbox', { name: 'Enable Goblet squats' });
    await pressOn(squats, 'Space');
    await page.locator('.topbar .connection').filter({ hasText: 'Saving…' }).waitFor();
    await page.locator('.intro').click();
    expect(await focused()).toBe('(page)');

    release();
    await page.locator('.topbar .connection').filter({ hasText: 'Your account' }).waitFor();
    await page.unroute(store);
    expect(await squats.isChecked()).toBe(false);
    expect(await focused()).toBe('(page)');
  });
});
