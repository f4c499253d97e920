import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { artifactPath } from './support/artifacts';
import { fakeGoogleIdToken, hostCalls } from './support/fakeHostBridge';
import { pageSessionForFile } from './support/filePageSession';
import type { PageSession } from './support/pageSession';

const widths = [380, 761, 1151, 1500] as const;
const email = `sam.${Date.now()}@example.com`;
const password = 'a patient password';

const rgb = (hex: string) => {
  const n = Number.parseInt(hex.slice(1), 16);
  return `rgb(${(n >> 16) & 255}, ${(n >> 8) & 255}, ${n & 255})`;
};

function style(page: Page, selector: string, property: string): Promise<string> {
  return page.locator(selector).first().evaluate((element, name) => getComputedStyle(element).getPropertyValue(name), property);
}

/** Each row: selector, colour property, expected colour as #rrggbb. */
async function expectColours(rows: ReadonlyArray<readonly [string, string, string]>) {
  for (const [selector, property, hex] of rows) {
    expect(`${selector} ${property} ${await style(page, selector, property)}`).toBe(`${selector} ${property} ${rgb(hex)}`);
  }
}

async function columns(page: Page, selector: string): Promise<string[]> {
  return (await style(page, selector, 'grid-template-columns')).split(' ').filter(Boolean);
}

let session: PageSession;
let page: Page;

pageSessionForFile((started, opened) => {
  [session, page] = [started, opened];
});

async function openWelcome() {
  await page.goto(`${session.server.origin}/`);
  await page.getByRole('heading', { name: 'Hello, you.' }).waitFor();
  await page.locator('.app-button[type=submit]:not([aria-disabled])').waitFor();
}

async function submitWelcome(fields: { email: string; password?: string }) {
  await page.getByLabel('Email').fill(fields.email);
  if (fields.password !== undefined) await page.getByLabel('Password').fill(fields.password);
  await page.locator('.welcome-form .app-button[type=submit]').click();
}

const alertText = () => page.getByRole('alert').first().textContent();
const navigation = () => page.getByRole('navigation', { name: 'Main navigation' });

describe('welcome page in Chromium', () => {
  it('sends nothing by Enter or click while the sign-in state is not yet known', async () => {
    let releaseChunks!: () => void;
    const held = new Promise<void>((resolve) => (releaseChunks = resolve));
    // Everything but the main script waits, so the page stays "not ready".
    await page.route(/\/assets\/(?!index-).*\.js$/, async (route) => {
      await held;
      await route.continue();
    });
    await page.goto(`${session.server.origin}/`);
    const submit = page.locator('.welcome-form .app-button[type=submit]');
    expect(await submit.getAttribute('aria-disabled')).toBe('true');
    expect(await page.getByRole('button', { name: 'Continue with Google' }).isDisabled()).toBe(true);

    await page.getByLabel('Email').fill('someone@example.com');
    await page.getByLabel('Password').fill(password);
    await page.getByLabel('Password').press('Enter');
    // Forced: the button is deliberately marked disabled, and the point is what a click then does.
    await submit.click({ force: true });
    await page.getByLabel('Password').focus();
    await page.keyboard.press('Tab');
    expect(await submit.evaluate((button) => button === document.activeElement)).toBe(true);

    releaseChunks();
    await page.unrouteAll({ behavior: 'wait' });
    await page.locator('.app-button[type=submit]:not([aria-disabled])').waitFor();
    expect(await page.getByRole('alert').count()).toBe(0);
    expect(await page.getByRole('status').textContent()).toBe('');
    // Every page load starts by cancelling whatever reminder the host still holds.
    const first = (await hostCalls(page)).find((call) => call.cmd === 'schedule_reminder');
    expect(first?.args.dueMs).toBeNull();
  });

  it('is laid out for each window width, with the look’s colours', async () => {
    await openWelcome();
    for (const width of widths) {
      await page.setViewportSize({ width, height: 880 });
      await page.screenshot({ path: artifactPath(`shell-welcome-${width}.png`), fullPage: true, animations: 'disabled' });
      const narrow = width <= 760;
      expect(await columns(page, '.welcome')).toHaveLength(narrow ? 1 : 2);
      expect(await style(page, '.welcome-copy > img', 'width')).toBe(narrow ? '48px' : '76px');
      const heading = Number.parseFloat(await style(page, '.welcome-copy h1', 'font-size'));
      expect(heading).toBeCloseTo(narrow ? 56 : Math.min(86, Math.max(50, width * 0.06)), 1);
    }
    await expectColours([
      ['html', 'background-color', '#f7f9f7'],
      ['body', 'color', '#24362f'],
      ['.welcome-copy', 'background-color', '#eaf1e5'],
      ['.welcome-copy h1', 'color', '#23452c'],
      ['.welcome-form .app-button[type=submit]', 'background-color', '#205bc3'],
      ['.google-sign-in', 'border-top-color', '#747775'],
      ['.auth-links button', 'color', '#216a49'],
    ]);
  });
});

describe('signing up, out and in against the local cloud', () => {
  it('creates an account and shows the shell with the account', async () => {
    await openWelcome();
    await page.getByRole('button', { name: 'Create an account' }).click();
    await submitWelcome({ email, password });
    await navigation().waitFor();
    expect(await page.locator('.account-name').textContent()).toBe(email);
    expect(await page.getByRole('heading', { level: 1 }).textContent()).toBe('A little goes a long way.');
    expect(await page.getByRole('status').textContent()).toBe('');
  });

  it('signs out back to the welcome page', async () => {
    await page.getByRole('button', { name: 'Sign out' }).click();
    await page.getByRole('heading', { name: 'Make yourself at home.' }).waitFor();
    expect(await page.getByRole('navigation', { name: 'Main navigation' }).count()).toBe(0);
    expect(await page.getByRole('alert').count()).toBe(0);
  });

  it('reads a wrong password as the mismatch sentence', async () => {
    await page.getByRole('button', { name: 'Back to sign in' }).click();
    await submitWelcome({ email, password: 'not the password' });
    await page.getByRole('alert').waitFor();
    expect(await alertText()).toBe('That email and password did not match. Try again or reset your password.');
    expect(await style(page, '.message.error', 'background-color')).toBe(rgb('#fff0ed'));
    expect(await style(page, '.message.error', 'color')).toBe(rgb('#8b3b2e'));
  });

  it('confirms a reset request and returns to sign-in', async () => {
    await page.getByRole('button', { name: 'Forgot password?' }).click();
    expect(await page.getByLabel('Password').count()).toBe(0);
    expect(await page.getByRole('button', { name: 'Continue with Google' }).count()).toBe(0);
    await page.getByLabel('Email').fill(email);
    await page.getByRole('button', { name: 'Send reset link' }).click();
    await page.getByRole('status').waitFor();
    expect(await page.getByRole('status').textContent()).toBe('If an account matches that email, a reset link is on its way.');
    expect(await page.getByRole('heading', { level: 2 }).textContent()).toBe('Hello, you.');
    expect(await page.getByRole('alert').count()).toBe(0);
    expect(await style(page, '.message[role=status]', 'background-color')).toBe(rgb('#edf8ea'));
  });

  it('shows the host’s text when the Google sign-in fails', async () => {
    await page.getByRole('button', { name: 'Continue with Google' }).click();
    await page.getByRole('alert').waitFor();
    expect(await alertText()).toBe('Google sign-in was cancelled or refused. Please try again.');
    expect((await hostCalls(page)).filter((call) => call.cmd === 'google_sign_in')).toHaveLength(1);
  });

  it('signs in again with the right password', async () => {
    await submitWelcome({ email, password });
    await navigation().waitFor();
    expect(await page.locator('.account-name').textContent()).toBe(email);
  });
});

describe('Google sign-in through the desktop host', () => {
  it('signs in to the cloud with the ID token the host returns', async () => {
    const googleEmail = `google.${Date.now()}@example.com`;
    const second = await session.secondBrowser({ googleSignIn: { idToken: fakeGoogleIdToken(googleEmail) } });
    try {
      const googlePage = await second.context.newPage();
      await googlePage.goto(`${session.server.origin}/`);
      const google = googlePage.getByRole('button', { name: 'Continue with Google' });
      await googlePage.locator('.google-sign-in:enabled').waitFor();
      await google.click();
      await googlePage.getByRole('navigation', { name: 'Main navigation' }).waitFor();
      expect(await googlePage.locator('.account-name').textContent()).toBe(googleEmail);
    } finally {
      await second.close();
    }
  });
});

describe('the shell in Chromium', () => {
  it('is laid out for each window width, with the look’s colours', async () => {
    await navigation().waitFor();
    for (const width of widths) {
      await page.setViewportSize({ width, height: 880 });
      await page.screenshot({ path: artifactPath(`shell-today-${width}.png`), fullPage: true, animations: 'disabled' });
      const nav = page.locator('.sidebar nav');
      if (width <= 760) {
        expect(await style(page, '.app-shell', 'display')).toBe('block');
        expect(await style(page, '.sidebar nav', 'position')).toBe('fixed');
        const box = await nav.boundingBox();
        expect(Math.round(box!.y + box!.height)).toBe(880);
        expect(Math.round(box!.width)).toBe(width);
        expect(await page.locator('.sidebar-bottom').isVisible()).toBe(false);
        expect(await page.locator('.nav-caption').isVisible()).toBe(false);
        expect(await style(page, '.topbar', 'height')).toBe('46px');
      } else {
        expect(await style(page, '.app-shell', 'display')).toBe('grid');
        expect((await columns(page, '.app-shell'))[0]).toBe(width <= 1150 ? '210px' : '238px');
        expect(await style(page, '.sidebar nav', 'position')).toBe('static');
        expect(await page.locator('.sidebar-bottom').isVisible()).toBe(true);
        expect(await style(page, '.topbar', 'height')).toBe('76px');
      }
      expect(await style(page, '.content', 'padding-top')).toBe(
        width <= 760 ? '28px' : width <= 1150 ? '30px' : width >= 1500 ? '50px' : '42px',
      );
    }
    await expectColours([
      ['.sidebar', 'background-color', '#ffffff'],
      ['.sidebar nav button.active', 'background-color', '#eaf3e8'],
      ['.sidebar nav button.active', 'color', '#256143'],
      ['.topbar', 'color', '#64726a'],
      ['.connection > span', 'background-color', '#579862'],
      ['.page-heading .app-button', 'border-top-color', '#364141'],
      ['.app-footer', 'color', '#869083'],
    ]);
  });

  it('moves between the four pages from the navigation, every icon drawn', async () => {
    await page.setViewportSize({ width: 1220, height: 880 });
    for (const label of ['My moves', 'Activity', 'Settings', 'Today'] as const) {
      await navigation().getByRole('button', { name: label }).click();
      const title = label === 'Today' ? 'A little goes a long way.' : label;
      expect(await page.getByRole('heading', { level: 1 }).textContent()).toBe(title);
      expect(await navigation().getByRole('button', { name: label }).getAttribute('aria-current')).toBe('page');
      // The build keeps only the icon weights the page draws: a weight it dropped would draw nothing.
      const icons = await page.locator('svg').evaluateAll((svgs) => svgs.map((svg) => svg.querySelectorAll('*').length));
      expect(icons.length).toBeGreaterThan(4);
      expect(icons.filter((shapes) => shapes === 0)).toEqual([]);
    }
    await page.getByRole('button', { name: 'Log activity' }).click();
    const dialog = page.getByRole('dialog', { name: 'Log activity' });
    await dialog.waitFor();
    await page.screenshot({ path: artifactPath('shell-dialog-1220.png') });
    expect(await style(page, 'dialog', 'border-top-left-radius')).toBe('16px');
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
  });
});
