import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { artifactPath } from './support/artifacts';
import { launchChromium, type BrowserSession } from './support/chromium';
import { launchCloud, routeCloud, type DevCloud } from './support/devCloud';
import { addFakeHost } from './support/fakeHostBridge';
import { serveDist, type PageServer } from './support/serveDist';
import { accountId, openSignedIn, seedActivity, storedActivities } from './todayActivitySupport';

const account = { email: `activity.${Date.now()}@example.com`, password: 'a patient password' };

let cloud: DevCloud;
let server: PageServer;
let browser: BrowserSession;
let page: Page;
let uid: string;

beforeAll(async () => {
  [cloud, server, browser] = await Promise.all([launchCloud(), serveDist(), launchChromium()]);
  await addFakeHost(browser.context);
  await routeCloud(browser.context, cloud);
  page = await browser.context.newPage();
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
  await cloud?.stop();
});

const statusLine = () => page.getByRole('status');
const rows = () => page.locator('.activity-row strong').allTextContents();

async function saved(text: string) {
  await page.getByRole('status').filter({ hasText: text }).waitFor();
}

describe('logging, editing and deleting activities', () => {
  it('starts from a fresh history', async () => {
    await openSignedIn(page, server.origin, account, true);
    uid = await accountId(cloud, account);
    await page.getByRole('navigation', { name: 'Main navigation' }).getByRole('button', { name: 'Activity' }).click();
    await page.getByRole('heading', { name: 'A fresh start.' }).waitFor();
    expect(await page.locator('.totals').count()).toBe(0);
  });

  it('logs an activity by hand with the dialog’s defaults', async () => {
    await page.locator('.page-heading').getByRole('button', { name: 'Log activity' }).click();
    const dialog = page.getByRole('dialog', { name: 'Log activity' });
    expect(await dialog.getByLabel('Amount').inputValue()).toBe('5');
    expect(await dialog.getByLabel('Unit').inputValue()).toBe('minutes');
    expect(await dialog.getByRole('button', { name: 'Delete' }).count()).toBe(0);
    await dialog.getByLabel('What did you do?').fill('Walk to the shops');
    await dialog.getByLabel('Amount').fill('20');
    await dialog.getByRole('button', { name: 'Save activity' }).click();
    await dialog.waitFor({ state: 'detached' });
    await saved('Activity saved.');
    expect(await rows()).toEqual(['Walk to the shops']);
    expect(await page.locator('.totals > span').allTextContents()).toEqual(['20 minutes']);
    expect(await page.getByRole('heading', { name: 'A fresh start.' }).count()).toBe(0);

    const [stored] = await storedActivities(cloud, uid);
    expect(stored).toMatchObject({ name: 'Walk to the shops', amount: 20, unit: 'minutes', status: 'done', exerciseId: null });
    expect(String(stored.at)).toMatch(/T\d\d:\d\d:00\.000Z$/);
  });

  it('edits an activity and keeps its time as stored, its id, move and import key', async () => {
    await seedActivity(cloud, uid, {
      id: 'imported-1',
      exerciseId: 'squat',
      name: 'Squats',
      amount: 12,
      unit: 'reps',
      at: '2026-01-05T10:15:42.512Z',
      status: 'done',
      note: '',
      sourceKey: 'slatebook:42',
    });
    await page.reload();
    await page.getByRole('navigation', { name: 'Main navigation' }).getByRole('button', { name: 'Activity' }).click();
    await page.getByRole('button', { name: /Squats/ }).click();
    const dialog = page.getByRole('dialog', { name: 'Edit activity' });
    await dialog.getByLabel('Notes').fill('Slow and low');
    await dialog.getByRole('button', { name: 'Save activity' }).click();
    await dialog.waitFor({ state: 'detached' });
    await saved('Activity saved.');

    const edited = (await storedActivities(cloud, uid)).find((activity) => activity.id === 'imported-1');
    expect(edited).toEqual({
      id: 'imported-1',
      exerciseId: 'squat',
      name: 'Squats',
      amount: 12,
      unit: 'reps',
      // The user did not change the time: it is not rewritten to the minute the field shows.
      at: '2026-01-05T10:15:42.512Z',
      status: 'done',
      note: 'Slow and low',
      sourceKey: 'slatebook:42',
    });
    expect(await rows()).toEqual(['Walk to the shops', 'Squats']);
    expect(await page.locator('.totals > span').allTextContents()).toEqual(['20 minutes', '12 reps']);
  });

  it('refuses a name of blanks with the check sentence and keeps the dialog open', async () => {
    await page.getByRole('button', { name: /Squats/ }).click();
    const dialog = page.getByRole('dialog', { name: 'Edit activity' });
    await dialog.getByLabel('What did you do?').fill('   ');
    await dialog.getByRole('button', { name: 'Save activity' }).click();
    await dialog.getByRole('alert').waitFor();
    expect(await dialog.getByRole('alert').textContent()).toBe(
      'Check the fields, or choose a Slatebook exercise-history export in the expected format.',
    );
    await page.screenshot({ path: artifactPath('activity-dialog-error-1220.png') });
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
  });

  it('keeps what another device saved while the dialog was open, when the dialog saves another field', async () => {
    await page.getByRole('button', { name: /Squats/ }).click();
    const dialog = page.getByRole('dialog', { name: 'Edit activity' });
    await dialog.getByLabel('Amount').fill('15');
    const opened = (await storedActivities(cloud, uid)).find((activity) => activity.id === 'imported-1')!;
    // Another device marks it skipped and writes a note, behind this page's back.
    await seedActivity(cloud, uid, { ...opened, id: 'imported-1', status: 'skipped', note: 'Knees today' });

    await dialog.getByRole('button', { name: 'Save activity' }).click();
    await dialog.waitFor({ state: 'detached' });
    await saved('Activity saved.');
    const edited = (await storedActivities(cloud, uid)).find((activity) => activity.id === 'imported-1');
    expect(edited).toEqual({ ...opened, amount: 15, status: 'skipped', note: 'Knees today' });
    await page.locator('.activity-row', { hasText: 'Skipped' }).waitFor();
  });

  it('deletes an activity only after the confirmation', async () => {
    const answers = [false, true];
    const questions: string[] = [];
    page.on('dialog', (box) => {
      questions.push(box.message());
      void (answers.shift() ? box.accept() : box.dismiss());
    });
    await page.getByRole('button', { name: /Walk to the shops/ }).click();
    const dialog = page.getByRole('dialog', { name: 'Edit activity' });
    await dialog.getByRole('button', { name: 'Delete' }).click();
    expect(await dialog.isVisible()).toBe(true);
    expect(await storedActivities(cloud, uid)).toHaveLength(2);

    await dialog.getByRole('button', { name: 'Delete' }).click();
    await dialog.waitFor({ state: 'detached' });
    await saved('Activity deleted.');
    expect(questions).toEqual(['Delete this activity from your history?', 'Delete this activity from your history?']);
    expect(await rows()).toEqual(['Squats']);
    expect((await storedActivities(cloud, uid)).map((activity) => activity.id)).toEqual(['imported-1']);
    expect(await statusLine().textContent()).toBe('Activity deleted.');
  });
});
