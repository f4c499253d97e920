import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium, type BrowserSession } from './support/chromium';
import { CloudFaults } from './support/cloudFaults';
import { launchCloud, routeCloud, type DevCloud } from './support/devCloud';
import { addFakeHost } from './support/fakeHostBridge';
import { serveDist, type PageServer } from './support/serveDist';
import { openSignedIn } from './todayActivitySupport';

// The page against the local cloud, with the document store refusing, stalling
// or losing answers on the test's say.
const account = { email: `faults.${Date.now()}@example.com`, password: 'a patient password' };
const unreachableText = 'Unable to reach your account. Check your connection and try again.';
const unconfirmedText = 'Your change could not be confirmed. Kinetta shows what your account holds as soon as it answers.';
const notLoadedText =
  'Your account could not be loaded, so nothing can be changed yet. Kinetta tries again when you return to this window, open a page or come back online.';

let cloud: DevCloud;
let server: PageServer;
let browser: BrowserSession;
let page: Page;
const faults = new CloudFaults();

beforeAll(async () => {
  [cloud, server, browser] = await Promise.all([launchCloud(), serveDist(), launchChromium()]);
  await addFakeHost(browser.context);
  await routeCloud(browser.context, cloud, faults);
  // Runs on by itself; the time-out test jumps it forward.
  await browser.context.clock.install();
  page = await browser.context.newPage();
  await openSignedIn(page, server.origin, account, true);
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
  await cloud?.stop();
});

const nav = (name: string) => page.getByRole('navigation', { name: 'Main navigation' }).getByRole('button', { name });
const alertWith = (text: string) => page.getByRole('alert').filter({ hasText: text }).first();
const accountIndicator = () => page.locator('.topbar .connection');

async function startMyDay() {
  await page.getByRole('button', { name: 'Start my day' }).click();
  await page.getByRole('dialog', { name: 'Start my day' }).getByRole('button', { name: 'Confirm' }).click();
}

describe('when the document store cannot be reached', () => {
  it('shows no defaults as the account until it is read, and reads it when back online', async () => {
    await nav('Settings').click();
    await page.getByLabel('Remind me every').fill('50');
    await page.getByRole('button', { name: 'Save preferences' }).click();
    await page.getByRole('status').filter({ hasText: 'Preferences saved.' }).waitFor();

    faults.set('firestore', 'refuse');
    await page.reload();
    await alertWith(unreachableText).waitFor();
    expect(await page.locator('.account-load').textContent()).toBe(notLoadedText);
    expect(await page.getByRole('button', { name: 'Start my day' }).count()).toBe(0);
    await nav('Today').click();
    expect(await page.locator('.account-load').textContent()).toBe(notLoadedText);

    faults.set('firestore', 'pass');
    await browser.context.setOffline(true);
    await browser.context.setOffline(false);
    await page.getByText('Every 50 active minutes').waitFor();
    expect(await page.locator('.account-load').count()).toBe(0);
    expect(await page.getByRole('alert').filter({ hasText: unreachableText }).count()).toBe(0);
  });

  it('gives up a day start that gets no answer and says why', async () => {
    faults.set('firestore', 'hold');
    await startMyDay();
    await accountIndicator().filter({ hasText: 'Saving…' }).waitFor();
    await page.clock.fastForward(31_000);
    await alertWith(unreachableText).waitFor();
    expect(await accountIndicator().textContent()).toBe('Your account');
    faults.set('firestore', 'pass');
    await page.getByRole('dialog', { name: 'Start my day' }).getByRole('button', { name: 'Close' }).click();
  });

  it('signs out at once while a day start hangs, and its end later reaches neither the welcome page nor the next sign-in', async () => {
    faults.set('firestore', 'hold');
    await startMyDay();
    await accountIndicator().filter({ hasText: 'Saving…' }).waitFor();
    await page.getByRole('dialog', { name: 'Start my day' }).getByRole('button', { name: 'Close' }).click();
    await page.getByRole('button', { name: 'Sign out' }).click();
    await page.getByRole('heading', { name: 'Hello, you.' }).waitFor({ timeout: 10_000 });

    // The held start gives up now, after the account has gone; the same page signs in again.
    await page.clock.fastForward(31_000);
    faults.set('firestore', 'pass');
    await page.getByLabel('Email').fill(account.email);
    await page.getByLabel('Password').fill(account.password);
    expect(await page.getByRole('alert').count()).toBe(0);
    await page.locator('.welcome-form .app-button[type=submit]').click();
    await page.getByRole('button', { name: 'Start my day' }).waitFor();
    expect(await page.getByRole('alert').count()).toBe(0);
  });

  it('answers success for a day start whose answer was lost after it landed', async () => {
    await page.getByRole('button', { name: 'Start my day' }).waitFor();
    faults.once('loseAnswer', ':commit');
    await startMyDay();
    await page.getByRole('dialog', { name: 'Start my day' }).waitFor({ state: 'detached' });
    await page.getByRole('button', { name: 'Take a break' }).waitFor();
    expect(await page.getByRole('alert').count()).toBe(0);
  });
});

describe('when the document store answers slowly or falls silent during a change', () => {
  const dialog = (name: string) => page.getByRole('dialog', { name });

  async function confirmDayAction(name: string) {
    await page.getByRole('button', { name }).click();
    await dialog(name).getByRole('button', { name: 'Confirm' }).click();
  }

  it('waits for a store that answers each request 10 s late, and takes the break', async () => {
    await page.getByRole('button', { name: 'Take a break' }).waitFor();
    // Each answer is held while the page's clock runs 10 s on: no silence reaches
    // the 30 s limit, while the reads and the write together take far longer.
    faults.answerLate(() => page.clock.fastForward(10_000));
    faults.set('firestore', 'late');
    await confirmDayAction('Take a break');
    await dialog('Take a break').waitFor({ state: 'detached' });
    faults.set('firestore', 'pass');

    await page.getByRole('button', { name: 'End break' }).waitFor();
    expect(await page.getByRole('alert').count()).toBe(0);
  });

  it('says a change given up on after it was sent could not be confirmed, and shows it once the store answers', async () => {
    faults.once('stall', ':commit');
    await confirmDayAction('End break');
    await expect.poll(() => faults.stalledCount()).toBe(1);
    await page.clock.fastForward(31_000);

    await alertWith(unconfirmedText).waitFor();
    // The break may still end: its dialog does not offer to end it again.
    await dialog('End break').waitFor({ state: 'detached' });
    expect(await page.getByRole('button', { name: 'End break' }).count()).toBe(1);

    faults.release();
    await page.getByRole('button', { name: 'Take a break' }).waitFor();
  });
});

describe('when the answer to a sent change is lost and the network then refuses connections', () => {
  it('says the change could not be confirmed, never that the account is unreachable, and shows it once the network is back', async () => {
    await nav('Settings').click();
    await page.getByLabel('Remind me every').fill('40');
    // Every alert the page shows from now on, however briefly.
    await page.evaluate(() => {
      const seen: string[] = [];
      Reflect.set(window, 'alertsSeen', seen);
      new MutationObserver(() => {
        for (const alert of document.querySelectorAll('[role=alert]')) seen.push(alert.textContent ?? '');
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    const alertsSeen = () => page.evaluate(() => Reflect.get(window, 'alertsSeen') as string[]);

    // The commit reaches the store and its answer is lost; the cloud library's
    // tries after it are refused, as on a laptop that left its Wi-Fi mid-save.
    faults.once('loseAnswer', ':commit', 'refuse');
    await page.getByRole('button', { name: 'Save preferences' }).click();
    await alertWith(unconfirmedText).waitFor({ timeout: 30_000 });

    // Twenty seconds without a network: the page tries to read the account meanwhile.
    for (let second = 0; second < 20; second += 5) await page.clock.fastForward(5_000);
    expect(await page.getByRole('alert').filter({ hasText: unreachableText }).count()).toBe(0);

    faults.set('firestore', 'pass');
    const readsBefore = faults.answeredCount(':runQuery');
    // The next of those reads, with no action of the user.
    await expect
      .poll(
        async () => {
          await page.clock.fastForward(1_000);
          return faults.answeredCount(':runQuery');
        },
        { timeout: 30_000, interval: 100 },
      )
      .toBeGreaterThan(readsBefore);
    expect(await page.getByLabel('Remind me every').inputValue()).toBe('40');
    await nav('Today').click();
    await page.getByText('Every 40 active minutes').waitFor();
    expect((await alertsSeen()).filter((text) => text.includes(unreachableText))).toEqual([]);
    expect(await page.getByRole('alert').filter({ hasText: unreachableText }).count()).toBe(0);
  });
});

describe('many saves', () => {
  it('leave no "visibilitychange" listener behind on the document', async () => {
    const devtools = await browser.context.newCDPSession(page);
    const visibilityListeners = async () => {
      const { result } = await devtools.send('Runtime.evaluate', { expression: 'document' });
      const { listeners } = await devtools.send('DOMDebugger.getEventListeners', { objectId: result.objectId! });
      return listeners.filter((listener) => listener.type === 'visibilitychange').length;
    };
    await nav('My moves').click();
    const pushUps = page.getByRole('checkbox', { name: 'Enable Push-ups' });
    await pushUps.waitFor();
    const before = await visibilityListeners();

    for (let save = 0; save < 12; save += 1) {
      const wasOn = await pushUps.isChecked();
      await pushUps.click();
      await page.waitForFunction(
        ([on]) => (document.querySelector('input[aria-label="Enable Push-ups"]') as HTMLInputElement | null)?.checked === !on &&
          document.querySelector('.topbar .connection')?.textContent === 'Your account',
        [wasOn],
      );
    }
    expect(await visibilityListeners()).toBe(before);
  });
});

describe('a change that could not reach the account', () => {
  it('says so in one line, which the first good read of the account takes away', async () => {
    await nav('My moves').click();
    const pushUps = page.getByRole('checkbox', { name: 'Enable Push-ups' });
    await pushUps.waitFor();
    faults.set('firestore', 'refuse');
    await pushUps.click();
    await alertWith(unreachableText).waitFor();
    expect(await page.getByRole('alert').count()).toBe(1);

    faults.set('firestore', 'pass');
    await nav('Today').click();
    await page.getByRole('button', { name: 'Take a break' }).waitFor();
    await alertWith(unreachableText).waitFor({ state: 'detached' });
  });
});
