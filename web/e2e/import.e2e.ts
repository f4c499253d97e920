import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, describe, expect, it } from 'vitest';
import appConfig from '../../app.config.json' with { type: 'json' };
import { exportWorkspace, generatedExport, historyRow, slatebookFile, uuidOf } from '../src/domain/import/testing/exportFixture';
import { artifactPath } from './support/artifacts';
import type { DevCloud } from './support/devCloud';
import { pageSessionForFile } from './support/filePageSession';
import type { PageServer } from './support/serveDist';
import { accountId, openSignedIn } from './todayActivitySupport';

const account = { email: `import.${Date.now()}@example.com`, password: 'a patient password' };
const checkText = 'Check the fields, or choose a Slatebook exercise-history export in the expected format.';
const history = generatedExport(250);

let cloud: DevCloud;
let server: PageServer;
let page: Page;
let uid: string;
let scratch: string;

pageSessionForFile((session, opened) => {
  ({ cloud, server } = session);
  page = opened;
  scratch = mkdtempSync(join(tmpdir(), 'kinetta-import-'));
});

afterAll(() => {
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

const fileInput = () => page.getByLabel('Choose Slatebook export');
const pageError = () => page.locator('.content > .message.error');
const statusLine = () => page.locator('.content > .message[role=status]');
const review = () => page.getByRole('dialog', { name: 'Review your Slatebook import' });

async function choose(content: string | Buffer, name = 'slatebook-export.json') {
  await fileInput().setInputFiles({ name, mimeType: 'application/json', buffer: Buffer.from(content) });
}

/** The stored documents of one of the account's collections, as the emulator's owner sees them. */
async function stored(collection: 'exercises' | 'activities'): Promise<Array<Record<string, unknown>>> {
  const base = `${cloud.origins.firestore}/v1/projects/${appConfig.cloud.projectId}/databases/(default)/documents/people/${uid}/${collection}`;
  const records: Array<Record<string, unknown>> = [];
  let pageToken = '';
  do {
    const response = await fetch(`${base}?pageSize=300&pageToken=${encodeURIComponent(pageToken)}`, {
      headers: { Authorization: 'Bearer owner' },
    });
    if (!response.ok) throw new Error(`reading ${collection} failed: ${response.status}`);
    const body = (await response.json()) as {
      documents?: Array<{ fields: Record<string, Record<string, unknown>> }>;
      nextPageToken?: string;
    };
    for (const document of body.documents ?? []) {
      records.push(Object.fromEntries(Object.entries(document.fields).map(([key, value]) => [key, Object.values(value)[0]])));
    }
    pageToken = body.nextPageToken ?? '';
  } while (pageToken);
  return records;
}

async function importedCounts() {
  const [moves, activities] = await Promise.all([stored('exercises'), stored('activities')]);
  const imported = (list: Array<Record<string, unknown>>) => list.filter((record) => String(record.id).startsWith('slatebook-'));
  return { moves: imported(moves).length, activities: imported(activities).length, all: moves.length + activities.length };
}

describe('importing a work-timer export in Chromium against the local cloud', () => {
  it('shows the import panel on Settings', async () => {
    await openSignedIn(page, server.origin, account, true);
    uid = await accountId(cloud, account);
    await page.getByRole('navigation', { name: 'Main navigation' }).getByRole('button', { name: 'Settings' }).click();
    const panel = page.locator('section.panel.import-panel');
    expect(await panel.getByRole('heading', { level: 2 }).textContent()).toBe('Bring your Slatebook history');
    expect(await panel.locator('ol li').allTextContents()).toEqual([
      'Update Slatebook, then open Settings → Account.',
      'Choose “Export exercise history”.',
      'Select that JSON file below and review the import.',
    ]);
    expect(await fileInput().getAttribute('accept')).toBe('.json,application/json');
  });

  it.each([
    ['not JSON', 'hello there', null],
    ['another version', JSON.stringify(slatebookFile([], { version: 2 })), checkText],
    ['a history row at a time without seconds', JSON.stringify(slatebookFile([exportWorkspace(uuidOf(1), [], [historyRow(uuidOf(2), uuidOf(3), { at: '2024-05-01T10:00Z' })])])), checkText],
    ['a history row whose name is blank', JSON.stringify(slatebookFile([exportWorkspace(uuidOf(1), [], [historyRow(uuidOf(2), uuidOf(3), { name: '  ' })])])), checkText],
  ])('refuses %s with its text, opening nothing and writing nothing', async (_, content, expected) => {
    const parseError = await page.evaluate((text) => {
      try {
        JSON.parse(text);
        return '';
      } catch (error) {
        return (error as Error).message;
      }
    }, content);
    await choose(content);
    await pageError().waitFor();
    expect(await pageError().textContent()).toBe(expected ?? parseError);
    expect(await review().count()).toBe(0);
    expect((await importedCounts()).all).toBe(0);
  });

  it('refuses a file over 50 MB before reading it', async () => {
    const path = join(scratch, 'too-large.json');
    writeFileSync(path, Buffer.alloc(50 * 1024 * 1024 + 1, 0x20));
    await fileInput().setInputFiles(path);
    await pageError().filter({ hasText: 'Choose an export smaller than 50 MB.' }).waitFor();
    expect(await review().count()).toBe(0);
  });

  it('reviews 250 records and writes them in three slices', async () => {
    await choose(JSON.stringify(history));
    await review().waitFor();
    expect(await pageError().count()).toBe(0);
    expect(await review().locator('p').first().textContent()).toBe('This export belongs to Ana (ana@example.com).');
    expect(await review().locator('.import-counts > div').allTextContents()).toEqual(['5 moves', '245 history records']);
    expect(await review().getByText(/already present/).textContent()).toBe(
      '0 already present. Disabled moves and skipped activities stay that way. Your day will not start automatically.',
    );
    await page.screenshot({ path: artifactPath('import-review-1220.png') });

    // The confirmation cannot be sent before the box is ticked.
    await review().getByRole('button', { name: 'Import my history' }).click();
    expect(await review().isVisible()).toBe(true);
    expect((await importedCounts()).all).toBe(0);

    const commits: string[] = [];
    page.on('request', (request) => {
      if (request.method() === 'POST' && new URL(request.url()).pathname.endsWith(':commit')) commits.push(request.url());
    });
    await review().getByLabel('This is my history and I want to add it to this account.').check();
    await review().getByRole('button', { name: 'Import my history' }).click();
    await review().waitFor({ state: 'detached' });
    await statusLine().filter({ hasText: '250 records imported.' }).waitFor();
    expect(commits).toHaveLength(3);

    expect(await importedCounts()).toMatchObject({ moves: 5, activities: 245 });
    const moves = await stored('exercises');
    const first = moves.find((move) => move.id === `slatebook-${uuidOf(0xabc)}-${uuidOf(1)}`);
    expect(first).toMatchObject({ name: 'Move 1', enabled: false, sourceKey: `slatebook:person-1:${uuidOf(0xabc)}:exercise:${uuidOf(1)}` });
    const skipped = (await stored('activities')).find((activity) => activity.id === `slatebook-${uuidOf(0xabc)}-${uuidOf(1000)}`);
    expect(skipped).toMatchObject({ status: 'skipped', note: '', exerciseId: `slatebook-${uuidOf(0xabc)}-${uuidOf(1)}` });
  });

  it('finds everything already present on a second import and adds 0', async () => {
    await choose(JSON.stringify(history));
    await review().waitFor();
    expect(await review().locator('.import-counts > div').allTextContents()).toEqual(['0 moves', '0 history records']);
    expect(await review().getByText(/already present/).textContent()).toMatch(/^250 already present\./);
    await review().getByLabel('This is my history and I want to add it to this account.').check();
    await review().getByRole('button', { name: 'Import my history' }).click();
    await review().waitFor({ state: 'detached' });
    await statusLine().filter({ hasText: '0 records imported.' }).waitFor();
    expect(await importedCounts()).toMatchObject({ moves: 5, activities: 245 });
  });

  it('names a person without a name by e-mail, and writes nothing when the review is closed', async () => {
    const other = slatebookFile([exportWorkspace(uuidOf(0xdef), [], [historyRow(uuidOf(5000), uuidOf(1))])], {
      person: { id: 'p-2', email: 'kai@example.org', name: '' },
    });
    await choose(JSON.stringify(other));
    await review().waitFor();
    expect(await review().locator('p').first().textContent()).toBe('This export belongs to kai@example.org (kai@example.org).');
    expect(await review().locator('p strong').first().textContent()).toBe('kai@example.org');
    await review().getByRole('button', { name: 'Close' }).click();
    await review().waitFor({ state: 'detached' });
    expect(await importedCounts()).toMatchObject({ moves: 5, activities: 245 });
  });

  it('tells what it stored when the network fails part-way, and choosing the file again adds only the rest', async () => {
    const [workspace] = history.workspaces as Array<Record<string, unknown>>;
    const another = { ...history, workspaces: [{ ...workspace, id: uuidOf(0xbcd) }] };
    let commits = 0;
    let offline = false;
    // Two slices land; the network goes before the third is sent, and stays away.
    // (Once a slice's commit has been sent, a lost answer could not be confirmed.)
    await page.route(/\/documents\b/, (route) => {
      if (commits >= 2) offline = true;
      else if (route.request().url().includes(':commit')) commits += 1;
      return offline ? route.abort('connectionrefused') : route.fallback();
    });
    await choose(JSON.stringify(another));
    await review().waitFor();
    await review().getByLabel('This is my history and I want to add it to this account.').check();
    await review().getByRole('button', { name: 'Import my history' }).click();

    await review().waitFor({ state: 'detached', timeout: 60_000 });
    await statusLine().filter({ hasText: '200 records imported.' }).waitFor();
    expect(await pageError().textContent()).toBe('Unable to reach your account. Check your connection and try again.');
    expect(await importedCounts()).toMatchObject({ moves: 10, activities: 440 });

    await page.unroute(/\/documents\b/);
    await choose(JSON.stringify(another));
    await review().waitFor();
    expect(await review().locator('.import-counts > div').allTextContents()).toEqual(['0 moves', '50 history records']);
    await review().getByLabel('This is my history and I want to add it to this account.').check();
    await review().getByRole('button', { name: 'Import my history' }).click();
    await review().waitFor({ state: 'detached' });
    await statusLine().filter({ hasText: '50 records imported.' }).waitFor();
    expect(await pageError().count()).toBe(0);
    expect(await importedCounts()).toMatchObject({ moves: 10, activities: 490 });
  });
});
