import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { artifactPath } from './support/artifacts';
import { launchChromium, type BrowserSession } from './support/chromium';
import { launchCloud, routeCloud, type DevCloud } from './support/devCloud';
import { addFakeHost, hostCalls } from './support/fakeHostBridge';
import { serveDist, type PageServer } from './support/serveDist';
import { localMinuteAgo, openSignedIn } from './todayActivitySupport';

const minute = 60_000;
const account = { email: `settings.${Date.now()}@example.com`, password: 'a patient password' };
const savedText = 'Preferences saved. Changing the interval starts a fresh countdown now; breaks keep it paused.';

let cloud: DevCloud;
let server: PageServer;
let browser: BrowserSession;
let page: Page;

beforeAll(async () => {
  [cloud, server, browser] = await Promise.all([launchCloud(), serveDist(), launchChromium()]);
  await addFakeHost(browser.context);
  await routeCloud(browser.context, cloud);
  await browser.context.clock.install();
  page = await browser.context.newPage();
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
  await cloud?.stop();
});

async function show(label: 'Today' | 'Settings') {
  await page.getByRole('navigation', { name: 'Main navigation' }).getByRole('button', { name: label }).click();
}

const rhythm = () => page.locator('section.panel', { has: page.getByRole('heading', { name: 'Your rhythm' }) });
const example = () => page.locator('.reminder-preview p').allTextContents();
const statusLine = () => page.locator('.content > .message[role=status]');
const figure = (text: string) => page.locator('.countdown-ring strong', { hasText: new RegExp(`^${text}$`) });

async function latestSchedule() {
  const scheduled = (await hostCalls(page)).filter((call) => call.cmd === 'schedule_reminder' && call.args.dueMs);
  return scheduled.at(-1)?.args;
}

describe('Settings in Chromium against the local cloud', () => {
  it('shows a new user’s rhythm and previews the example reminder through the host', async () => {
    await openSignedIn(page, server.origin, account, true);
    await show('Settings');
    expect(await rhythm().getByRole('spinbutton').inputValue()).toBe('60');
    expect(await rhythm().getByRole('combobox', { name: 'Reminder phrase' }).inputValue()).toBe('chair-can-wait');
    expect(await example()).toEqual(['Kinetta. The chair can wait.', 'Time for 5 minutes of EXO cycle.']);
    for (const heading of ['Your rhythm', 'Reminders on Linux', 'A little clarity']) {
      expect(await page.locator('.settings-grid > section.panel > h2', { hasText: heading }).count()).toBe(1);
    }
    for (const width of [380, 761, 1500]) {
      await page.setViewportSize({ width, height: 880 });
      await page.screenshot({ path: artifactPath(`settings-${width}.png`), fullPage: true });
      const columns = await page.locator('.settings-grid').evaluate((grid) => getComputedStyle(grid).gridTemplateColumns);
      expect(columns.split(' ')).toHaveLength(width <= 760 ? 1 : 2);
    }
    await page.setViewportSize({ width: 1220, height: 880 });

    const before = (await hostCalls(page)).length;
    await page.getByRole('button', { name: 'Preview voice' }).click();
    await expect.poll(async () => (await hostCalls(page)).slice(before).map((call) => call.cmd)).toEqual([
      'prepare_reminder_voice',
      'preview_reminder_voice',
    ]);
    const [prepare, preview] = (await hostCalls(page)).slice(before);
    expect(prepare.args).toEqual({ text: 'Kinetta. The chair can wait. Time for 5 minutes of EXO cycle.' });
    expect(preview.args).toEqual({ fileName: `${'0'.repeat(64)}.wav` });
    await page.getByRole('button', { name: 'Preview voice' }).waitFor();
    expect(await page.getByRole('alert').count()).toBe(0);
  });

  it('restarts the countdown from now when the interval changes from 60 to 30 on a working day', async () => {
    await show('Today');
    await page.getByRole('button', { name: 'Start my day' }).click();
    const start = page.getByRole('dialog', { name: 'Start my day' });
    await start.getByLabel('Time').fill(await localMinuteAgo(page, 10 * minute));
    await start.getByRole('button', { name: 'Confirm' }).click();
    await start.waitFor({ state: 'detached' });
    await figure('(50|51) min').waitFor();

    await show('Settings');
    await rhythm().getByRole('spinbutton').fill('30');
    await page.getByRole('button', { name: 'Save preferences' }).click();
    await statusLine().filter({ hasText: savedText }).waitFor();
    const savedAt = await page.evaluate(() => Date.now());
    // The reminder is planned anew, 30 active minutes from the save.
    await expect
      .poll(async () => {
        const ahead = Number((await latestSchedule())?.dueMs) - savedAt;
        return ahead > 29 * minute && ahead <= 30 * minute;
      })
      .toBe(true);
    expect(await page.locator('.content > .message.error').count()).toBe(0);

    await show('Today');
    await figure('30 min').waitFor();
    expect(await page.locator('.countdown > .small').textContent()).toBe('Every 30 active minutes');
  });

  it('keeps a trimmed custom phrase after a reload without touching the countdown', async () => {
    const dueBefore = Number((await latestSchedule())?.dueMs);
    await show('Settings');
    await rhythm().getByRole('combobox', { name: 'Reminder phrase' }).selectOption('custom');
    await rhythm().getByRole('textbox', { name: 'Your reminder text' }).fill('  Up you get  ');
    expect((await example())[0]).toBe('Up you get');
    await page.getByRole('button', { name: 'Save preferences' }).click();
    await statusLine().filter({ hasText: savedText }).waitFor();
    await expect.poll(async () => String((await latestSchedule())?.title)).toBe('Up you get');
    expect(Number((await latestSchedule())?.dueMs)).toBe(dueBefore);

    await page.reload();
    await show('Settings');
    await rhythm().getByRole('textbox', { name: 'Your reminder text' }).waitFor();
    expect(await rhythm().getByRole('textbox', { name: 'Your reminder text' }).inputValue()).toBe('Up you get');
    expect(await rhythm().getByRole('spinbutton').inputValue()).toBe('30');
  });

  it('shows a failed preview in the panel as a message line, at every width', async () => {
    const speechFailure = 'Windows could not prepare speech. Check that a system voice is installed.';
    const failing = await launchChromium();
    try {
      await addFakeHost(failing.context, { failing: { prepare_reminder_voice: speechFailure } });
      await routeCloud(failing.context, cloud);
      const other = await failing.context.newPage();
      await openSignedIn(other, server.origin, account, false);
      await other.getByRole('navigation', { name: 'Main navigation' }).getByRole('button', { name: 'Settings' }).click();
      // The stored preferences have arrived (a later arrival would make the panel afresh).
      await other.locator('.reminder-preview p', { hasText: /^Up you get$/ }).waitFor();
      await other.getByRole('button', { name: 'Preview voice' }).click();
      const line = other.locator('section.panel .message.error');
      await line.filter({ hasText: speechFailure }).waitFor();
      for (const [width, fontSize] of [[1220, '13px'], [380, '12px']] as const) {
        await other.setViewportSize({ width, height: 880 });
        const look = await line.evaluate((element) => {
          const style = getComputedStyle(element);
          return [style.fontSize, style.marginBottom, style.padding];
        });
        expect(look).toEqual([fontSize, '20px', '13px 16px']);
      }
    } finally {
      await failing.close();
    }
  });

  it('keeps what another device saved in the fields the user left alone, on screen and when the form is saved', async () => {
    await show('Settings');
    const interval = rhythm().getByRole('spinbutton');
    const sound = rhythm().getByRole('checkbox', { name: 'Reminder sound' });
    const phrase = rhythm().getByRole('combobox', { name: 'Reminder phrase' });
    await rhythm().getByRole('textbox', { name: 'Your reminder text' }).waitFor();
    await sound.setChecked(true);
    await rhythm().getByRole('button', { name: 'Save preferences' }).click();
    await statusLine().filter({ hasText: savedText }).waitFor();
    expect(await interval.inputValue()).not.toBe('45');
    // The user changes only the phrase.
    await phrase.selectOption('desk');
    const body = (await example())[1];
    const planned = ['A little walk', 'EXO cycle', 'Goblet squats', 'Kettlebell swings', 'Push-ups'].find((name) => body.includes(name))!;

    const elsewhere = await launchChromium();
    try {
      await addFakeHost(elsewhere.context);
      await routeCloud(elsewhere.context, cloud);
      const other = await elsewhere.context.newPage();
      await openSignedIn(other, server.origin, account, false);
      const nav = (name: string) => other.getByRole('navigation', { name: 'Main navigation' }).getByRole('button', { name });
      await nav('My moves').click();
      const move = other.getByRole('checkbox', { name: `Enable ${planned}` });
      await move.click();
      await expect.poll(() => move.isChecked()).toBe(false);
      await nav('Settings').click();
      await other.locator('.reminder-preview p', { hasText: /^Up you get$/ }).waitFor();
      await other.getByRole('spinbutton').fill('45');
      await other.getByRole('checkbox', { name: 'Reminder sound' }).setChecked(false);
      await other.getByRole('button', { name: 'Save preferences' }).click();
      await other.locator('.content > .message[role=status]').filter({ hasText: savedText }).waitFor();
    } finally {
      await elsewhere.close();
    }

    // The user comes back to this window: the page reads the account again, with the other move planned.
    await page.evaluate(() => {
      window.dispatchEvent(new Event('blur'));
      window.dispatchEvent(new Event('focus'));
    });
    await expect.poll(async () => (await example())[1]).not.toContain(planned);
    expect([await interval.inputValue(), await sound.isChecked(), await phrase.inputValue()]).toEqual(['45', false, 'desk']);

    await rhythm().getByRole('button', { name: 'Save preferences' }).click();
    await statusLine().filter({ hasText: savedText }).waitFor();
    // What is stored, as a fresh load of the page reads it.
    await page.reload();
    await show('Settings');
    await expect.poll(() => phrase.inputValue()).toBe('desk');
    expect([await interval.inputValue(), await sound.isChecked()]).toEqual(['45', false]);
  });
});
