import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { artifactPath } from './support/artifacts';
import { CloudFaults } from './support/cloudFaults';
import { pageSessionForFile } from './support/filePageSession';
import { openSignedIn } from './todayActivitySupport';

// What the user typed in a form, against the local cloud whose answers come
// late, get lost or are refused on the test's say.
const account = { email: `unsaved.${Date.now()}@example.com`, password: 'a patient password' };
const unreachableText = 'Unable to reach your account. Check your connection and try again.';
const unconfirmedText = 'Your change could not be confirmed. Kinetta shows what your account holds as soon as it answers.';
const savedText = 'Preferences saved. Changing the interval starts a fresh countdown now; breaks keep it paused.';
const notSavedText = 'Not saved yet.';

let page: Page;
const faults = new CloudFaults();

pageSessionForFile(
  async ({ server, browser }, opened) => {
    // Runs on by itself; late answers jump it forward.
    await browser.context.clock.install();
    page = opened;
    await openSignedIn(page, server.origin, account, true);
  },
  {},
  faults,
);

const nav = (name: string) => page.getByRole('navigation', { name: 'Main navigation' }).getByRole('button', { name });
const rhythm = () => page.locator('section.panel', { has: page.getByRole('heading', { name: 'Your rhythm' }) });
const interval = () => rhythm().getByLabel('Remind me every');
const notSavedNote = () => rhythm().locator('[aria-live=polite]');
const statusLine = () => page.locator('.content > .message[role=status]');
const alerts = (text: string) => page.getByRole('alert').filter({ hasText: text });
const accountIndicator = () => page.locator('.topbar .connection');

async function returnToWindow() {
  await page.evaluate(() => {
    window.dispatchEvent(new Event('blur'));
    window.dispatchEvent(new Event('focus'));
  });
}

/** What the store holds, as a fresh load of the page reads it. */
async function storedInterval(): Promise<string> {
  await page.reload();
  await nav('Settings').click();
  await rhythm().locator('.reminder-preview').waitFor();
  return interval().inputValue();
}

/** Holds every answer of the document store until the returned call, then 3 s more on the page's clock. */
function answersHeld(): () => void {
  let letGo!: () => void;
  const held = new Promise<void>((done) => (letGo = done));
  faults.answerLate(async () => {
    await held;
    await page.clock.fastForward(3_000);
  });
  faults.set('firestore', 'late');
  return letGo;
}

/** A save of the rhythm form, with what the user does while it is under way. */
async function saveRhythm(meanwhile: () => Promise<void> = async () => undefined) {
  const letGo = answersHeld();
  await rhythm().getByRole('button', { name: 'Save preferences' }).click();
  await accountIndicator().filter({ hasText: 'Saving…' }).waitFor();
  await meanwhile();
  letGo();
  await accountIndicator().filter({ hasText: 'Your account' }).waitFor();
  faults.set('firestore', 'pass');
}

describe('a value typed while a save of the same form is under way', () => {
  it('stays, and the next save stores it as this device’s own change', async () => {
    await nav('Settings').click();
    expect(await interval().inputValue()).toBe('60');
    await interval().fill('40');
    await saveRhythm(() => interval().fill('45'));
    expect([await statusLine().textContent(), await interval().inputValue()]).toEqual([savedText, '45']);

    await saveRhythm();
    expect(await page.getByRole('alert').count()).toBe(0);
    expect([await statusLine().textContent(), await interval().inputValue()]).toEqual([savedText, '45']);
    expect(await storedInterval()).toBe('45');
  });

  it('in the Move dialog, after a save that could not be confirmed but landed, is saved without a conflict', async () => {
    await nav('My moves').click();
    const card = page.locator('article.move-card', { has: page.getByRole('heading', { level: 3, name: 'Push-ups', exact: true }) });
    await card.getByRole('button', { name: 'Edit move' }).click();
    const dialog = page.getByRole('dialog', { name: 'Edit move' });
    await dialog.getByLabel('Amount').fill('12');

    faults.once('stall', ':commit');
    await dialog.getByRole('button', { name: 'Save move' }).click();
    await expect.poll(() => faults.stalledCount()).toBe(1);
    await page.clock.fastForward(31_000);
    await dialog.getByRole('alert').filter({ hasText: unconfirmedText }).waitFor();
    const commits = faults.answeredCount(':commit');
    faults.release();
    await expect.poll(() => faults.answeredCount(':commit')).toBe(commits + 1);

    await dialog.getByLabel('Amount').fill('14');
    await dialog.getByRole('button', { name: 'Save move' }).click();
    await dialog.waitFor({ state: 'detached' });
    expect(await statusLine().textContent()).toBe('Move saved.');
    expect(await page.getByRole('alert').count()).toBe(0);
    await page.reload();
    await nav('My moves').click();
    await card.getByRole('button', { name: 'Edit move' }).click();
    expect(await dialog.getByLabel('Amount').inputValue()).toBe('14');
    await dialog.getByRole('button', { name: 'Close' }).click();
  });
});

describe('a save the cloud could not be reached for', () => {
  it('leaves the form saying its value is not saved yet once the network is back, until it is saved', async () => {
    await nav('Settings').click();
    await rhythm().locator('.reminder-preview').waitFor();
    expect(await notSavedNote().textContent()).toBe('');
    faults.set('firestore', 'refuse');
    await interval().fill('30');
    await rhythm().getByRole('button', { name: 'Save preferences' }).click();
    await alerts(unreachableText).waitFor();

    faults.set('firestore', 'pass');
    const readsBefore = faults.answeredCount(':runQuery');
    await returnToWindow();
    await expect.poll(() => faults.answeredCount(':runQuery')).toBeGreaterThan(readsBefore);
    await alerts(unreachableText).waitFor({ state: 'detached' });
    expect([await interval().inputValue(), await notSavedNote().textContent()]).toEqual(['30', notSavedText]);
    await rhythm().locator('button[type=submit]').scrollIntoViewIfNeeded();
    await page.screenshot({ path: artifactPath('settings-not-saved-yet.png') });

    await rhythm().getByRole('button', { name: 'Save preferences' }).click();
    await statusLine().filter({ hasText: savedText }).waitFor();
    await expect.poll(() => notSavedNote().textContent()).toBe('');
    expect(await storedInterval()).toBe('30');
  });
});

describe('Settings opened while the cloud refuses connections', () => {
  it('says once that the account cannot be reached', async () => {
    await nav('Settings').click();
    await rhythm().locator('.reminder-preview').waitFor();
    await nav('Today').click();
    faults.set('firestore', 'refuse');
    faults.set('connector', 'refuse');
    const connectionsRefused = page.waitForEvent('requestfailed', (request) => request.url().includes('/api/mcp/connections'));
    await nav('Settings').click();
    await connectionsRefused;
    await alerts(unreachableText).first().waitFor();
    // Two frames: the panel has drawn what the refused request left it.
    for (let frame = 0; frame < 2; frame += 1) await page.evaluate(() => new Promise(requestAnimationFrame));
    expect(await alerts(unreachableText).count()).toBe(1);
    faults.set('firestore', 'pass');
    faults.set('connector', 'pass');
  });
});
