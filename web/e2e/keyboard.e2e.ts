import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import { generatedExport } from '../src/domain/import/testing/exportFixture';
import { artifactPath } from './support/artifacts';
import { pageSessionForFile } from './support/filePageSession';
import type { PageSession } from './support/pageSession';
import { openSignedIn } from './todayActivitySupport';

const account = { email: `keyboard.${Date.now()}@example.com`, password: 'a patient password' };
// One unbroken word, longer than a narrow window is wide: it has to wrap.
const longName = 'Stretchingbythewindowbetweentwoverylongmeetings';

let session: PageSession;
let page: Page;

pageSessionForFile((started, opened) => {
  [session, page] = [started, opened];
});

/** The focused element as a user would name it: its label, else its text; and the dialog it is in. */
function focused(): Promise<{ name: string; dialog: string | null }> {
  return page.evaluate(() => {
    const element = document.activeElement as HTMLElement | null;
    if (!element || element === document.body) return { name: '(page)', dialog: null };
    const label = element.closest('label');
    // A field is named by its label's own words, not by the options of a list inside it.
    const labelText = label
      ? [...label.childNodes].filter((node) => node.nodeType === Node.TEXT_NODE).map((node) => node.textContent).join('').trim()
      : '';
    return {
      name: element.getAttribute('aria-label') || labelText || (element.textContent ?? '').trim(),
      dialog: element.closest('dialog')?.getAttribute('aria-label') ?? null,
    };
  });
}

async function press(key: string, expected: { name: string; dialog?: string | null }) {
  await page.keyboard.press(key);
  await expect.poll(focused, { timeout: 15_000 }).toEqual({ dialog: null, ...expected });
}

const openDialog = () => page.locator('dialog[open]');
const statusLine = () => page.locator('.content > .message[role=status]');

/**
 * Everything wider than the window: the page itself, any box sticking out of
 * the window or out of an open dialog, and any box whose content is wider
 * than the box (a word that does not wrap, even where a parent clips it).
 */
function overflow(): Promise<string[]> {
  return page.evaluate(() => {
    const width = document.documentElement.clientWidth;
    const found: string[] = [];
    if (document.documentElement.scrollWidth > width) found.push(`page ${document.documentElement.scrollWidth}px`);
    const dialog = document.querySelector<HTMLDialogElement>('dialog[open]');
    if (dialog && dialog.scrollWidth > dialog.clientWidth) found.push(`dialog ${dialog.scrollWidth}px`);
    const scope = dialog ?? document.body;
    for (const element of scope.querySelectorAll<HTMLElement>('*')) {
      const box = element.getBoundingClientRect();
      if (box.width === 0 || box.height === 0) continue;
      const name = `${element.tagName.toLowerCase()}.${String(element.className)}`;
      if (box.left < -0.5 || box.right > width + 0.5) found.push(`${name} ${Math.round(box.left)}–${Math.round(box.right)}px`);
      // Fields scroll their own text.
      if (element.matches('input, select, textarea')) continue;
      if (element.scrollWidth > element.clientWidth + 1 && element.clientWidth > 0) {
        found.push(`${name} holds ${element.scrollWidth}px in ${element.clientWidth}px`);
      }
    }
    return found;
  });
}

async function expectNoOverflow(what: string) {
  await page.screenshot({ path: artifactPath(`keyboard-380-${what.replace(/\W+/g, '-')}.png`), fullPage: true });
  expect({ what, overflow: await overflow() }).toEqual({ what, overflow: [] });
}

async function navigate(label: string) {
  await page.getByRole('navigation', { name: 'Main navigation' }).getByRole('button', { name: label }).click();
  await page.locator(`nav button[aria-current=page]`, { hasText: label }).waitFor();
}

describe('the program by keyboard alone, in Chromium', () => {
  it('walks Today → Start my day → Log activity with the focus where it belongs', async () => {
    await openSignedIn(page, session.server.origin, account, true);
    // A fresh document: the keyboard starts at its top.
    await page.reload();
    await page.getByRole('button', { name: 'Start my day' }).waitFor();
    for (const name of ['KinettaA LITTLE MORE MOVEMENT', 'Today', 'My moves', 'Activity', 'Settings', 'Sign out', 'Log activity', 'Start my day']) {
      await press('Tab', { name });
    }

    await press('Enter', { name: 'Time', dialog: 'Start my day' });
    await press('Enter', { name: 'Take a break' });
    await openDialog().waitFor({ state: 'detached' });
    expect(await page.locator('.status-pill').textContent()).toBe('YOUR DAY IS UNDERWAY');

    await press('Shift+Tab', { name: 'Log activity' });
    await press('Enter', { name: 'What did you do?', dialog: 'Log activity' });
    await page.keyboard.type(longName);
    await press('Enter', { name: 'Log activity' });
    await statusLine().filter({ hasText: 'Activity saved.' }).waitFor();
    expect(await page.locator('.activity-row strong').allTextContents()).toEqual([longName]);

    await press('Enter', { name: 'What did you do?', dialog: 'Log activity' });
    await page.keyboard.type('Not this one');
    await press('Escape', { name: 'Log activity' });
    expect(await openDialog().count()).toBe(0);
    expect(await page.locator('.activity-row strong').allTextContents()).toEqual([longName]);
  });

  it('ticks check boxes with Space', async () => {
    for (const name of ['Sign out', 'Settings', 'Activity', 'My moves']) await press('Shift+Tab', { name });
    await press('Enter', { name: 'My moves' });
    await page.getByRole('heading', { level: 1, name: 'My moves' }).waitFor();
    for (let step = 0; step < 12 && (await focused()).name !== 'Only enabled moves'; step++) await page.keyboard.press('Tab');
    expect(await focused()).toEqual({ name: 'Only enabled moves', dialog: null });
    await press('Space', { name: 'Only enabled moves' });
    await page.locator('.move-count', { hasText: /^5 of 40 moves/ }).waitFor();
    await press('Space', { name: 'Only enabled moves' });
    await page.locator('.move-count', { hasText: /^40 of 40 moves/ }).waitFor();

    const firstSwitch = page.locator('.move-card input[type=checkbox]').first();
    const name = (await firstSwitch.getAttribute('aria-label'))!;
    const wasOn = await firstSwitch.isChecked();
    await press('Tab', { name });
    await press('Space', { name });
    await page.locator('.move-count', { hasText: wasOn ? /· 4 enabled for reminders$/ : /· 6 enabled for reminders$/ }).waitFor();
    expect(await focused()).toEqual({ name, dialog: null });
  });
});

describe('every page and dialog at 380 px wide', () => {
  beforeAll(async () => {
    await page.setViewportSize({ width: 380, height: 800 });
  });

  it('keeps the four pages within the window', async () => {
    for (const label of ['Today', 'My moves', 'Activity', 'Settings']) {
      await navigate(label);
      await page.waitForLoadState('networkidle');
      await expectNoOverflow(label);
    }
  });

  it('keeps each dialog within the window', async () => {
    const dialogs: Array<[string, string, () => Promise<void>]> = [
      ['Today', 'Take a break', () => page.getByRole('button', { name: 'Take a break' }).click()],
      ['Today', 'Edit activity', () => page.locator('.activity-row').first().click()],
      ['Activity', 'Log activity', () => page.getByRole('button', { name: 'Log activity' }).click()],
      ['My moves', 'Add a move', () => page.getByRole('button', { name: 'Add a move' }).click()],
      ['My moves', 'Edit move', () => page.getByRole('button', { name: /^Edit move/ }).first().click()],
      [
        'Settings',
        'Review your Slatebook import',
        () =>
          page.locator('.file-input input[type=file]').setInputFiles({
            name: 'export.json',
            mimeType: 'application/json',
            buffer: Buffer.from(JSON.stringify(generatedExport(3))),
          }),
      ],
    ];
    for (const [label, title, open] of dialogs) {
      await navigate(label);
      await open();
      await page.getByRole('dialog', { name: title }).waitFor();
      await expectNoOverflow(title);
      await page.keyboard.press('Escape');
      await openDialog().waitFor({ state: 'detached' });
    }
  });

  it('keeps the consent page and the welcome page within the window', async () => {
    await page.route('**/api/mcp/consent/**', (route) =>
      route.fulfill({
        contentType: 'application/json',
        body: JSON.stringify({
          clientName: 'An assistant with a rather long name',
          scopes: ['read', 'activities:write', 'moves:write'],
          redirectUri: 'https://assistant.example/callback',
        }),
      }),
    );
    await page.goto(`${session.server.origin}/?connect=narrow`);
    await page.getByRole('heading', { name: 'An assistant with a rather long name wants to connect.' }).waitFor();
    await expectNoOverflow('consent');
    await page.unrouteAll();

    await page.goto(`${session.server.origin}/`);
    // The narrow layout hides the sidebar's sign-out; the Settings page has its own.
    await navigate('Settings');
    await page.getByRole('button', { name: 'Sign out' }).click();
    await page.getByRole('heading', { name: 'Hello, you.' }).waitFor();
    await expectNoOverflow('welcome');
  });
});
