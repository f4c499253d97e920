import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { artifactPath } from './support/artifacts';
import { launchChromium, type BrowserSession } from './support/chromium';
import { launchCloud, type DevCloud } from './support/devCloud';
import { hostCalls } from './support/fakeHostBridge';
import { serveDist, type PageServer } from './support/serveDist';
import { accountId, localMinuteAgo, openDevice, openSignedIn, storedActivities } from './todayActivitySupport';

const minute = 60_000;
const account = { email: `today.${Date.now()}@example.com`, password: 'a patient password' };
const staleSentence = 'Your day changed on another device. Reopen Today to review it before trying again.';

let cloud: DevCloud;
let server: PageServer;
// Two devices of one account: the first runs the day, the second looks on.
let first: BrowserSession;
let second: BrowserSession;
let reminderDevice: Page;
let otherDevice: Page;

beforeAll(async () => {
  [cloud, server, first, second] = await Promise.all([launchCloud(), serveDist(), launchChromium(), launchChromium()]);
  reminderDevice = await openDevice(first, cloud);
  otherDevice = await openDevice(second, cloud);
});

afterAll(async () => {
  await first?.close();
  await second?.close();
  await server?.close();
  await cloud?.stop();
});

const figure = (page: Page) => page.locator('.countdown-ring strong').textContent();
const prompt = (page: Page) => page.getByRole('region', { name: 'Time to move' });
const statusLine = (page: Page) => page.getByRole('status');

async function waitForFigure(page: Page, text: string) {
  await page.locator('.countdown-ring strong', { hasText: new RegExp(`^${text}$`) }).waitFor();
}

/**
 * Puts the page's clock a few seconds past a whole minute, so a start time of
 * whole minutes leaves a known rest; answers that whole minute.
 */
async function alignToMinute(page: Page, secondsPast: number): Promise<number> {
  const now = await page.evaluate(() => Date.now());
  const wholeMinute = Math.floor(now / minute) * minute;
  await page.clock.setSystemTime(wholeMinute + secondsPast * 1000);
  return wholeMinute;
}

describe('a working day on two devices', () => {
  let promptedMove = '';
  // The first round falls due 60 active minutes after a start 59 minutes back.
  let firstDue = 0;

  it('starts a day 59 minutes back on the first device and counts the last minute down', async () => {
    await openSignedIn(reminderDevice, server.origin, account, true);
    await waitForFigure(reminderDevice, 'Let’s go');
    expect(await reminderDevice.locator('.status-pill').textContent()).toBe('ON YOUR TERMS');

    firstDue = (await alignToMinute(reminderDevice, 5)) + minute;
    await reminderDevice.getByRole('button', { name: 'Start my day' }).click();
    const dialog = reminderDevice.getByRole('dialog', { name: 'Start my day' });
    await dialog.getByLabel('Time').fill(await localMinuteAgo(reminderDevice, 59 * minute));
    await dialog.getByRole('button', { name: 'Confirm' }).click();
    await dialog.waitFor({ state: 'detached' });
    await waitForFigure(reminderDevice, '1 min');
    expect(await reminderDevice.locator('.status-pill').textContent()).toBe('YOUR DAY IS UNDERWAY');
    expect(await prompt(reminderDevice).count()).toBe(0);
  });

  it('shows the due prompt on the reminder device once the interval has passed', async () => {
    await reminderDevice.clock.fastForward(minute);
    await prompt(reminderDevice).waitFor();
    expect(await figure(reminderDevice)).toBe('Kinetta!');
    promptedMove = (await prompt(reminderDevice).getByRole('heading', { level: 2 }).textContent()) ?? '';
    expect(promptedMove).not.toBe('');
    expect(promptedMove).not.toBe('Add a move to get going.');
    const buttons = await prompt(reminderDevice).getByRole('button').allTextContents();
    expect(buttons).toEqual(['Done', 'Swap', 'Snooze 10 min', 'Skip this one']);
    const scheduled = (await hostCalls(reminderDevice)).filter((call) => call.cmd === 'schedule_reminder' && call.args.dueMs);
    expect(scheduled.length).toBeGreaterThan(0);
    expect(new Set(scheduled.map((call) => call.args.dueMs))).toEqual(new Set([firstDue]));
    await reminderDevice.screenshot({ path: artifactPath('today-prompt-1220.png'), fullPage: true });
  });

  it('shows the same day on the second device without a prompt, its reminders elsewhere', async () => {
    await openSignedIn(otherDevice, server.origin, account, false);
    await otherDevice.getByText('Reminders are set for another device. You can pause or end your day here.').waitFor();
    await otherDevice.clock.fastForward(2 * minute);
    await waitForFigure(otherDevice, '0 min');
    expect(await prompt(otherDevice).count()).toBe(0);
    expect(await otherDevice.getByRole('button', { name: 'Use this device for reminders' }).isVisible()).toBe(true);
  });

  it('logs the move with Done and lists it among today’s activities', async () => {
    await prompt(reminderDevice).getByRole('button', { name: 'Done' }).click();
    await statusLine(reminderDevice).waitFor();
    expect(await statusLine(reminderDevice).textContent()).toBe('Nice one. Movement logged.');
    expect(await prompt(reminderDevice).count()).toBe(0);
    await waitForFigure(reminderDevice, '60 min');
    expect(await reminderDevice.locator('.activity-row strong').allTextContents()).toEqual([promptedMove]);
    expect(await reminderDevice.locator('.stats article').first().locator('strong').textContent()).toBe('1little wins');

    const stored = await storedActivities(cloud, await accountId(cloud, account));
    expect(stored).toEqual([expect.objectContaining({ name: promptedMove, status: 'done', note: '' })]);
  });

  it('refuses a Snooze on a day that the other device changed meanwhile', async () => {
    await reminderDevice.clock.fastForward(60 * minute);
    await prompt(reminderDevice).waitFor();

    await otherDevice.getByRole('button', { name: 'Use this device for reminders' }).click();
    await statusLine(otherDevice).waitFor();
    expect(await statusLine(otherDevice).textContent()).toBe('Reminders moved to this device.');

    await prompt(reminderDevice).getByRole('button', { name: 'Snooze 10 min' }).click();
    await reminderDevice.locator('.content > .message.error').waitFor();
    expect(await reminderDevice.locator('.content > .message.error').textContent()).toBe(staleSentence);
    expect(await statusLine(reminderDevice).textContent()).toBe('');
    expect(await storedActivities(cloud, await accountId(cloud, account))).toHaveLength(1);
  });
});
