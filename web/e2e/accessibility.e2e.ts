import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { artifactPath } from './support/artifacts';
import { launchChromium, type BrowserSession } from './support/chromium';
import { launchCloud, type DevCloud } from './support/devCloud';
import { serveDist, type PageServer } from './support/serveDist';
import { accountId, localMinuteAgo, openDevice, openSignedIn } from './todayActivitySupport';

const minute = 60_000;
const account = { email: `access.${Date.now()}@example.com`, password: 'a patient password' };
const checkText = 'Check the fields, or choose a Slatebook exercise-history export in the expected format.';

let cloud: DevCloud;
let server: PageServer;
let browser: BrowserSession;
let page: Page;

beforeAll(async () => {
  [cloud, server, browser] = await Promise.all([launchCloud(), serveDist(), launchChromium()]);
  page = await openDevice(browser, cloud);
  page.setDefaultTimeout(20_000);
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
  await cloud?.stop();
});

const navigation = () => page.getByRole('navigation', { name: 'Main navigation' });
const statusLine = () => page.locator('.content > .message[role=status]');

async function navigate(label: string) {
  await navigation().getByRole('button', { name: label }).click();
  await page.locator('nav button[aria-current=page]', { hasText: label }).waitFor();
}

async function addConnection(clientName: string) {
  const uid = await accountId(cloud, account);
  const response = await fetch(`${cloud.origins.connector}/emulator/v1/connections`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ uid, clientName, scopes: ['read'], expiresAt: 1_767_225_600, revoked: false }),
  });
  if (!response.ok) throw new Error(`the connector stand-in refused: ${await response.text()}`);
}

/** The accessible names of the buttons the locator finds, in page order. */
function names(selector: string): Promise<string[]> {
  return page.locator(selector).evaluateAll((buttons) => buttons.map((button) => button.getAttribute('aria-label') ?? button.textContent ?? ''));
}

describe('landmarks, names and announcements at 1220 px, in Chromium', () => {
  it('gives the welcome page a main landmark', async () => {
    await page.goto(`${server.origin}/`);
    await page.getByRole('heading', { name: 'Hello, you.' }).waitFor();
    expect(await page.getByRole('main').count()).toBe(1);
    expect(await page.getByRole('main').getByRole('heading', { name: 'Hello, you.' }).count()).toBe(1);
  });

  it('takes a Log activity error away with the dialog that Escape cancels', async () => {
    await openSignedIn(page, server.origin, account, true);
    await page.locator('.page-heading').getByRole('button', { name: 'Log activity' }).click();
    const dialog = page.getByRole('dialog', { name: 'Log activity' });
    await dialog.getByLabel('What did you do?').fill('   ');
    await dialog.getByRole('button', { name: 'Save activity' }).click();
    await dialog.getByRole('alert').filter({ hasText: checkText }).waitFor();
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    expect(await page.getByRole('alert').count()).toBe(0);
  });

  it('announces the reminder prompt through a live region that was there before it', async () => {
    const region = page.locator('[aria-live=assertive]');
    expect(await region.count()).toBe(1);
    expect(await region.textContent()).toBe('');
    await page.getByRole('button', { name: 'Start my day' }).click();
    const dialog = page.getByRole('dialog', { name: 'Start my day' });
    await dialog.getByLabel('Time').fill(await localMinuteAgo(page, 59 * minute));
    await dialog.getByRole('button', { name: 'Confirm' }).click();
    await dialog.waitFor({ state: 'detached' });
    await page.clock.fastForward(minute);

    const prompt = page.getByRole('region', { name: 'Time to move' });
    await prompt.waitFor();
    const move = await prompt.getByRole('heading', { level: 2 }).textContent();
    const line = await prompt.locator('.reminder-line').textContent();
    const amount = (await prompt.locator('.move-amount').textContent())!.replace(/\s+/g, ' ');
    expect(await region.textContent()).toBe(`Time to move. ${line} ${move}, ${amount}.`);
    await prompt.getByRole('button', { name: 'Done' }).click();
    await statusLine().filter({ hasText: 'Nice one. Movement logged.' }).waitFor();
    expect(await region.textContent()).toBe('');
  });

  it('draws an activity row’s focus ring inside the list that clips it', async () => {
    await page.locator('#todays-movement').focus();
    // The keyboard, not a click, so the ring is shown.
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    const ring = await page.locator('.activity-row').first().evaluate((row) => {
      const list = row.parentElement!;
      const style = getComputedStyle(row);
      const reach = parseFloat(style.outlineWidth) + parseFloat(style.outlineOffset);
      const box = row.getBoundingClientRect();
      const clip = list.getBoundingClientRect();
      const border = parseFloat(getComputedStyle(list).borderTopWidth);
      return {
        focused: document.activeElement === row && row.matches(':focus-visible'),
        drawn: style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0,
        clipped: getComputedStyle(list).overflow === 'hidden',
        inside:
          box.left - reach >= clip.left + border - 0.5 &&
          box.right + reach <= clip.right - border + 0.5 &&
          box.top - reach >= clip.top + border - 0.5,
      };
    });
    expect(ring).toEqual({ focused: true, drawn: true, clipped: true, inside: true });
    await page.screenshot({ path: artifactPath('access-row-ring-1220.png') });
  });

  it('names each “Edit move” button after its move, the visible text unchanged', async () => {
    await navigate('My moves');
    const moves = await page.locator('.move-card h3').allTextContents();
    expect(moves).toHaveLength(40);
    expect(await names('.move-card .text-button')).toEqual(moves.map((move) => `Edit move ${move}`));
    expect(new Set(await page.locator('.move-card .text-button').allTextContents())).toEqual(new Set(['Edit move ']));
  });

  it('names each “Revoke” button after its connection, the visible text unchanged', async () => {
    await addConnection('Claude');
    await addConnection('Another assistant');
    await navigate('Settings');
    const rows = page.locator('.connection-row');
    await rows.nth(1).waitFor();
    expect(await names('.connection-row .app-button')).toEqual(['Revoke Claude', 'Revoke Another assistant']);
    expect(await rows.locator('.app-button').allTextContents()).toEqual(['Revoke', 'Revoke']);
  });
});

/**
 * Tabs through the page from its top until the keyboard comes round again, and
 * answers every stop that is not wholly in view above the fixed navigation.
 */
function hiddenStops(): Promise<string[]> {
  return page.evaluate(() => {
    const nav = document.querySelector('.sidebar nav')!;
    const element = document.activeElement as HTMLElement;
    if (!element || element === document.body || nav.contains(element)) return [];
    const box = element.getBoundingClientRect();
    const navTop = nav.getBoundingClientRect().top;
    const name = element.getAttribute('aria-label') || element.textContent?.trim() || element.tagName;
    return box.top >= -0.5 && box.bottom <= navTop + 0.5 ? [] : [`${name}: ${Math.round(box.top)}–${Math.round(box.bottom)}px, navigation from ${Math.round(navTop)}px`];
  });
}

describe('the keyboard at 380 px, with the navigation fixed at the bottom', () => {
  beforeAll(async () => {
    await page.setViewportSize({ width: 380, height: 640 });
  });

  it.each(['Today', 'My moves', 'Settings'])('keeps every Tab stop on %s in view above the navigation', async (label) => {
    await navigate(label);
    await page.evaluate(() => {
      window.scrollTo(0, 0);
      (document.activeElement as HTMLElement | null)?.blur();
    });
    const hidden: string[] = [];
    let stops = 0;
    for (; stops < 200; stops++) {
      await page.keyboard.press('Tab');
      // Round again: the keyboard left the page or came back to a stop it had been on.
      const roundAgain = await page.evaluate(() => {
        const element = document.activeElement as HTMLElement | null;
        if (!element || element === document.body || element.dataset.walked) return true;
        element.dataset.walked = 'yes';
        return false;
      });
      if (roundAgain) break;
      hidden.push(...(await hiddenStops()));
    }
    await page.evaluate(() => document.querySelectorAll<HTMLElement>('[data-walked]').forEach((element) => delete element.dataset.walked));
    await page.screenshot({ path: artifactPath(`access-380-${label.replace(/\W+/g, '-')}.png`) });
    expect(stops).toBeGreaterThan(5);
    expect(hidden).toEqual([]);
  });
});
