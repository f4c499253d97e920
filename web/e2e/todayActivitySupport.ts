import type { Page } from 'playwright-core';
import appConfig from '../../app.config.json' with { type: 'json' };
import { pageTimeZone, type BrowserSession } from './support/chromium';
import { routeCloud, type DevCloud } from './support/devCloud';
import { addFakeHost } from './support/fakeHostBridge';

// Helpers shared by the Today and Activity browser tests: signing in through the
// welcome page, and reading or seeding the stored activities behind the page's back.

/** A page of one device: the fake host, the cloud routed, and a clock that tests may jump forward. */
export async function openDevice(session: BrowserSession, cloud: DevCloud): Promise<Page> {
  await addFakeHost(session.context);
  await routeCloud(session.context, cloud);
  // The page's clock runs on by itself; tests jump it forward instead of waiting.
  // It starts in the morning, so that jumps of a few hours stay within one day
  // whatever the hour the tests run at.
  await session.context.clock.install({ time: thisMorning() });
  return session.context.newPage();
}

export async function openSignedIn(page: Page, origin: string, account: { email: string; password: string }, create: boolean) {
  await page.goto(`${origin}/`);
  await page.getByRole('heading', { name: 'Hello, you.' }).waitFor();
  await page.locator('.app-button[type=submit]:not([aria-disabled])').waitFor();
  if (create) await page.getByRole('button', { name: 'Create an account' }).click();
  await page.getByLabel('Email').fill(account.email);
  await page.getByLabel('Password').fill(account.password);
  await page.locator('.welcome-form .app-button[type=submit]').click();
  await page.getByRole('navigation', { name: 'Main navigation' }).waitFor();
}

/** Eight o'clock this morning in the pages' time zone. */
function thisMorning(): number {
  const now = Date.now();
  const parts = new Intl.DateTimeFormat('en-GB', { timeZone: pageTimeZone, hourCycle: 'h23', hour: 'numeric', minute: 'numeric', second: 'numeric' }).formatToParts(now);
  const part = (type: string) => Number(parts.find((entry) => entry.type === type)?.value ?? 0);
  const sinceMidnight = ((part('hour') * 60 + part('minute')) * 60 + part('second')) * 1000;
  return now - sinceMidnight + 8 * 3_600_000;
}

/** The local date-time field value of a moment `msAgo` before the page's own clock. */
export function localMinuteAgo(page: Page, msAgo: number): Promise<string> {
  return page.evaluate((ago) => {
    const moment = new Date(Date.now() - ago);
    return new Date(moment.getTime() - moment.getTimezoneOffset() * 60_000).toISOString().slice(0, 16);
  }, msAgo);
}

export async function accountId(cloud: DevCloud, account: { email: string; password: string }): Promise<string> {
  const response = await fetch(
    `${cloud.origins.auth}/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=${appConfig.cloud.apiKey}`,
    {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ ...account, returnSecureToken: true }),
    },
  );
  if (!response.ok) throw new Error(`sign-in for the store check failed: ${response.status}`);
  return ((await response.json()) as { localId: string }).localId;
}

type StoredValue =
  | { stringValue: string }
  | { integerValue: string }
  | { doubleValue: number }
  | { booleanValue: boolean }
  | { nullValue: null };

function plain(value: StoredValue): unknown {
  if ('stringValue' in value) return value.stringValue;
  if ('integerValue' in value) return Number(value.integerValue);
  if ('doubleValue' in value) return value.doubleValue;
  if ('booleanValue' in value) return value.booleanValue;
  return null;
}

function stored(value: unknown): StoredValue {
  if (value === null) return { nullValue: null };
  if (typeof value === 'boolean') return { booleanValue: value };
  if (typeof value === 'number') return Number.isInteger(value) ? { integerValue: String(value) } : { doubleValue: value };
  return { stringValue: String(value) };
}

function activitiesUrl(cloud: DevCloud, uid: string): string {
  return `${cloud.origins.firestore}/v1/projects/${appConfig.cloud.projectId}/databases/(default)/documents/people/${uid}/activities`;
}

// The emulator lets the "owner" token past the security rules.
const ownerHeaders = { Authorization: 'Bearer owner', 'Content-Type': 'application/json' };

export async function storedActivities(cloud: DevCloud, uid: string): Promise<Array<Record<string, unknown>>> {
  const response = await fetch(activitiesUrl(cloud, uid), { headers: ownerHeaders });
  if (!response.ok) throw new Error(`reading the activities failed: ${response.status}`);
  const body = (await response.json()) as { documents?: Array<{ fields: Record<string, StoredValue> }> };
  return (body.documents ?? []).map((document) =>
    Object.fromEntries(Object.entries(document.fields).map(([key, value]) => [key, plain(value)])),
  );
}

export async function seedActivity(cloud: DevCloud, uid: string, activity: Record<string, unknown> & { id: string }): Promise<void> {
  const fields = Object.fromEntries(Object.entries(activity).map(([key, value]) => [key, stored(value)]));
  const response = await fetch(`${activitiesUrl(cloud, uid)}/${activity.id}`, {
    method: 'PATCH',
    headers: ownerHeaders,
    body: JSON.stringify({ fields }),
  });
  if (!response.ok) throw new Error(`seeding an activity failed: ${response.status} ${await response.text()}`);
}
