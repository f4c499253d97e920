import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import appConfig from '../../app.config.json' with { type: 'json' };
import { artifactPath } from './support/artifacts';
import { launchChromium, type BrowserSession } from './support/chromium';
import { launchCloud, routeCloud, type DevCloud } from './support/devCloud';
import { addFakeHost, hostCalls } from './support/fakeHostBridge';
import { serveDist, type PageServer } from './support/serveDist';
import { accountId, localMinuteAgo, openSignedIn } from './todayActivitySupport';

const minute = 60_000;
const account = { email: `moves.${Date.now()}@example.com`, password: 'a patient password' };
const conflictSentence = 'Your exercise selection changed on another device. Reopen My moves before saving again.';

let cloud: DevCloud;
let server: PageServer;
// Two devices of one account; the first runs the day.
let first: BrowserSession;
let second: BrowserSession;
let page: Page;
let other: Page;

async function openDevice(session: BrowserSession): Promise<Page> {
  await addFakeHost(session.context);
  await routeCloud(session.context, cloud);
  // The page's clock runs on by itself; tests jump it forward instead of waiting.
  await session.context.clock.install();
  return session.context.newPage();
}

beforeAll(async () => {
  [cloud, server, first, second] = await Promise.all([launchCloud(), serveDist(), launchChromium(), launchChromium()]);
  page = await openDevice(first);
  other = await openDevice(second);
});

afterAll(async () => {
  await first?.close();
  await second?.close();
  await server?.close();
  await cloud?.stop();
});

async function show(target: Page, label: 'Today' | 'My moves' | 'Settings') {
  await target.getByRole('navigation', { name: 'Main navigation' }).getByRole('button', { name: label }).click();
}

const card = (target: Page, name: string) =>
  target.locator('article.move-card', { has: target.getByRole('heading', { level: 3, name, exact: true }) });
const statusLine = (target: Page) => target.locator('.content > .message[role=status]');
const modeList = (target: Page) => target.getByRole('region', { name: 'Exercise selection' }).getByRole('combobox');
const orderNames = (target: Page) => target.locator('.exercise-order .order-name').allTextContents();

async function storedMove(uid: string, id: string): Promise<Record<string, unknown>> {
  const url = `${cloud.origins.firestore}/v1/projects/${appConfig.cloud.projectId}/databases/(default)/documents/people/${uid}/exercises/${id}`;
  const response = await fetch(url, { headers: { Authorization: 'Bearer owner' } });
  if (!response.ok) throw new Error(`reading the move failed: ${response.status}`);
  const { fields } = (await response.json()) as { fields: Record<string, Record<string, unknown>> };
  return Object.fromEntries(Object.entries(fields).map(([key, value]) => [key, Object.values(value)[0]]));
}

async function columnCount(target: Page, selector: string): Promise<number> {
  const columns = await target.locator(selector).first().evaluate((element) => getComputedStyle(element).gridTemplateColumns);
  return columns.split(' ').filter(Boolean).length;
}

/** The body of the latest reminder scheduled with a due time. */
async function scheduledBody(target: Page): Promise<string> {
  const scheduled = (await hostCalls(target)).filter((call) => call.cmd === 'schedule_reminder' && call.args.dueMs);
  return String(scheduled.at(-1)?.args.body ?? '');
}

describe('My moves in Chromium against the local cloud', () => {
  it('shows a new user’s library and edits a catalogue move, merged with the catalogue after a reload', async () => {
    await openSignedIn(page, server.origin, account, true);
    await show(page, 'My moves');
    await page.locator('.move-count', { hasText: '40 of 40 moves · 5 enabled for reminders' }).waitFor();
    for (const width of [380, 761, 1151, 1500]) {
      await page.setViewportSize({ width, height: 880 });
      await page.screenshot({ path: artifactPath(`moves-${width}.png`) });
      const expected = width <= 760 ? [1, 1] : width <= 1150 ? [2, 2] : [3, 3];
      expect([await columnCount(page, '.move-grid'), await columnCount(page, '.move-filters')]).toEqual(expected);
    }
    await page.setViewportSize({ width: 1220, height: 880 });

    await card(page, 'Push-ups').getByRole('button', { name: 'Edit move' }).click();
    const dialog = page.getByRole('dialog', { name: 'Edit move' });
    await dialog.getByLabel('Amount').fill('15');
    await dialog.getByLabel('Random weight').fill('3');
    await dialog.getByLabel('A helpful note').fill('Desk incline today.');
    await dialog.getByRole('button', { name: 'Save move' }).click();
    await dialog.waitFor({ state: 'detached' });
    expect(await statusLine(page).textContent()).toBe('Move saved.');

    await page.reload();
    await show(page, 'My moves');
    const pushUps = card(page, 'Push-ups');
    await pushUps.locator('.move-amount', { hasText: '15 reps' }).waitFor();
    expect(await pushUps.locator('.small').textContent()).toBe('Random weight 3');
    expect(await pushUps.locator('.muted').textContent()).toBe('Desk incline today.');
    expect(await pushUps.getByRole('checkbox', { name: 'Enable Push-ups' }).isChecked()).toBe(true);
    expect(await page.getByRole('region', { name: 'Push' }).getByText('Push-ups', { exact: true }).count()).toBe(1);
    expect(await page.locator('.move-count').textContent()).toBe('40 of 40 moves · 5 enabled for reminders');

    // Written whole, under the catalogue id.
    const uid = await accountId(cloud, account);
    expect(await storedMove(uid, 'starter-3')).toMatchObject({
      id: 'starter-3',
      name: 'Push-ups',
      amount: '15',
      unit: 'reps',
      enabled: true,
      tip: 'Desk incline today.',
      category: 'Push',
      weight: '3',
    });
  });

  it('saves a fixed order and the next prompt follows it', async () => {
    await show(page, 'Today');
    await page.getByRole('button', { name: 'Start my day' }).click();
    const start = page.getByRole('dialog', { name: 'Start my day' });
    await start.getByLabel('Time').fill(await localMinuteAgo(page, 59 * minute));
    await start.getByRole('button', { name: 'Confirm' }).click();
    await start.waitFor({ state: 'detached' });
    await page.locator('.countdown-ring strong', { hasText: /^1 min$/ }).waitFor();
    await expect.poll(() => scheduledBody(page)).not.toBe('');
    const randomBody = await scheduledBody(page);

    await show(page, 'My moves');
    await modeList(page).selectOption('ordered');
    const names = await orderNames(page);
    // A move the random draw did not name, brought to the top of the order.
    const target = [...names].reverse().find((name) => !randomBody.includes(name))!;
    for (let steps = names.indexOf(target); steps > 0; steps--) {
      await page.getByRole('button', { name: `Move ${target} earlier` }).click();
    }
    expect((await orderNames(page))[0]).toBe(target);
    await page.getByRole('button', { name: 'Save exercise selection' }).click();
    await statusLine(page).filter({ hasText: 'Exercise selection saved.' }).waitFor();
    await expect.poll(() => scheduledBody(page)).toContain(target);

    await show(page, 'Today');
    await page.clock.fastForward(minute);
    const prompt = page.getByRole('region', { name: 'Time to move' });
    await prompt.waitFor();
    expect(await prompt.getByRole('heading', { level: 2 }).textContent()).toBe(target);
  });

  it('refuses a moved move when another device saved another order, shows the stored order, and builds on it', async () => {
    await openSignedIn(other, server.origin, account, false);
    await show(other, 'My moves');
    await show(page, 'My moves');
    // The second device's first load brings the order saved on the first.
    await other.locator('.exercise-order').waitFor();
    const opened = await orderNames(other);
    expect(await orderNames(page)).toEqual(opened);

    // The user moves one move one place later on the second device.
    await other.getByRole('button', { name: `Move ${opened[0]} later` }).click();
    // The first device saves another order, and switches the last move off, which the second shows once it has read.
    await page.getByRole('button', { name: `Move ${opened[2]} earlier` }).click();
    await page.getByRole('button', { name: 'Save exercise selection' }).click();
    await statusLine(page).filter({ hasText: 'Exercise selection saved.' }).waitFor();
    const last = opened.at(-1)!;
    await page.getByRole('checkbox', { name: `Enable ${last}` }).click();
    await expect.poll(() => orderNames(page)).not.toContain(last);
    const elsewhere = await orderNames(page);

    // The second device reads the account, keeping the user's draft.
    await other.evaluate(() => {
      window.dispatchEvent(new Event('blur'));
      window.dispatchEvent(new Event('focus'));
    });
    await expect.poll(() => other.getByRole('checkbox', { name: `Enable ${last}` }).isChecked()).toBe(false);
    expect((await orderNames(other)).slice(0, 2)).toEqual([opened[1], opened[0]]);

    const outcome = (target: Page) => target.locator('.content > .message[role=status], .content > .message.error');
    await other.getByRole('button', { name: 'Save exercise selection' }).click();
    await outcome(other).first().waitFor();
    expect(await outcome(other).allTextContents()).toEqual([conflictSentence]);
    await expect.poll(() => orderNames(other)).toEqual(elsewhere);

    // One more move right after the refusal builds on the stored order.
    await other.getByRole('button', { name: `Move ${elsewhere[3]} earlier` }).click();
    const wanted = [elsewhere[0], elsewhere[1], elsewhere[3], elsewhere[2], ...elsewhere.slice(4)];
    expect(await orderNames(other)).toEqual(wanted);
    await other.getByRole('button', { name: 'Save exercise selection' }).click();
    await statusLine(other).filter({ hasText: 'Exercise selection saved.' }).waitFor();

    await show(page, 'Today');
    await show(page, 'My moves');
    await expect.poll(() => orderNames(page)).toEqual(wanted);
  });

  it('keeps a move switched off on another device while the Move dialog is open, when the dialog saves another field', async () => {
    await show(page, 'My moves');
    await show(other, 'My moves');
    const switchOf = (target: Page) => target.getByRole('checkbox', { name: 'Enable Push-ups' });
    // The order test before may have switched it off.
    if (!(await switchOf(page).isChecked())) await switchOf(page).click();
    await expect.poll(() => switchOf(page).isChecked()).toBe(true);
    await other.evaluate(() => {
      window.dispatchEvent(new Event('blur'));
      window.dispatchEvent(new Event('focus'));
    });
    await card(page, 'Push-ups').getByRole('button', { name: 'Edit move' }).click();
    const dialog = page.getByRole('dialog', { name: 'Edit move' });
    await dialog.getByLabel('Amount').fill('12');

    await expect.poll(() => switchOf(other).isChecked()).toBe(true);
    await switchOf(other).click();
    await expect.poll(() => switchOf(other).isChecked()).toBe(false);

    await dialog.getByRole('button', { name: 'Save move' }).click();
    await dialog.waitFor({ state: 'detached' });
    expect(await statusLine(page).textContent()).toBe('Move saved.');
    const uid = await accountId(cloud, account);
    expect(await storedMove(uid, 'starter-3')).toMatchObject({ amount: '12', enabled: false, tip: 'Desk incline today.' });
    await expect.poll(() => switchOf(page).isChecked()).toBe(false);
  });
});
