import type { Page, Request, Route } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import appConfig from '../../app.config.json' with { type: 'json' };
import { artifactPath } from './support/artifacts';
import type { DevCloud } from './support/devCloud';
import { pageSessionForFile } from './support/filePageSession';
import type { PageSession } from './support/pageSession';
import type { PageServer } from './support/serveDist';
import { accountId, openSignedIn } from './todayActivitySupport';

const account = { email: `connections.${Date.now()}@example.com`, password: 'a patient password' };
const texts = {
  read: 'Read my moves, activity history and day status',
  'activities:write': 'Add, edit and delete activity records',
  'moves:write': 'Manage my moves, random weights and exercise order',
};
const unableText = 'Unable to load connections. Try again.';
const unreachableText = 'Unable to reach your account. Check your connection and try again.';
const connectionsUrl = '**/api/mcp/connections';

let cloud: DevCloud;
let server: PageServer;
let browser: PageSession['browser'];
let page: Page;
let uid: string;

pageSessionForFile(async (session, opened) => {
  ({ cloud, server, browser } = session);
  page = opened;
  await openSignedIn(page, server.origin, account, true);
  uid = await accountId(cloud, account);
});

async function standIn<T>(path: 'requests' | 'connections', body: object): Promise<T> {
  const response = await fetch(`${cloud.origins.connector}/emulator/v1/${path}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  if (!response.ok) throw new Error(`the connector stand-in refused: ${await response.text()}`);
  return (await response.json()) as T;
}

const addConnection = (clientName: string, scopes: string[], revoked = false, expiresAt = 1_767_225_600) =>
  standIn<{ id: string }>('connections', { uid, clientName, scopes, expiresAt, revoked });
const addRequest = (clientName: string, scopes: string[], redirectUri = `${server.origin}/?assistant=callback`) =>
  standIn<{ id: string }>('requests', { clientName, scopes, redirectUri });

const panel = () => page.locator('section.panel', { has: page.getByRole('heading', { name: 'Connect your AI assistant' }) });
const rows = () => panel().locator('.connection-row');
const panelError = () => panel().getByRole('alert');

async function openSettings() {
  await page.goto(`${server.origin}/`);
  await page.getByRole('navigation', { name: 'Main navigation' }).getByRole('button', { name: 'Settings' }).click();
  await panel().waitFor();
}

async function untilListed() {
  await panel().locator('.connection-row, p.small:text-is("No active connections."), [role=alert]').first().waitFor();
}

const json = (route: Route, status: number, value: unknown) =>
  route.fulfill({ status, contentType: 'application/json', body: JSON.stringify(value) });

function localDate(seconds: number): Promise<string> {
  return page.evaluate((ms) => new Date(ms).toLocaleDateString(), seconds * 1000);
}

function engineParseError(text: string): Promise<string> {
  return page.evaluate((body) => {
    try {
      JSON.parse(body);
      return '';
    } catch (error) {
      return (error as Error).message;
    }
  }, text);
}

describe('the connections panel against the local connector', () => {
  it('starts with no active connections and the assistant’s address', async () => {
    await openSettings();
    await untilListed();
    expect(await panel().getByText('No active connections.').count()).toBe(1);
    const address = panel().getByLabel('MCP server address');
    expect(await address.inputValue()).toBe(`${appConfig.cloud.connectorOrigin}/mcp`);
    await address.focus();
    expect(await address.evaluate((input: HTMLInputElement) => [input.selectionStart, input.selectionEnd])).toEqual([0, `${appConfig.cloud.connectorOrigin}/mcp`.length]);
  });

  it('lists the active connections in the service’s order, as plain text', async () => {
    await addConnection('Claude', ['read', 'moves:write']);
    await addConnection('Old assistant', ['read'], true);
    await addConnection('<b>Tool</b> & co', ['activities:write'], false, 1_800_000_000);
    await openSettings();
    await untilListed();
    expect(await rows().locator('strong').allTextContents()).toEqual(['Claude', '<b>Tool</b> & co']);
    expect(await rows().locator('b').count()).toBe(0);
    expect(await rows().locator('p.small').allTextContents()).toEqual([
      `${texts.read}; ${texts['moves:write']}. Expires ${await localDate(1_767_225_600)}.`,
      `${texts['activities:write']}. Expires ${await localDate(1_800_000_000)}.`,
    ]);
    expect(await panel().getByText('No active connections.').count()).toBe(0);
    await page.screenshot({ path: artifactPath('connections-panel-1220.png') });
  });

  it('copies the address, and says how to copy it by hand when the clipboard refuses', async () => {
    await browser.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.origin });
    await panel().getByRole('button', { name: 'Copy address' }).click();
    await panel().getByRole('button', { name: 'Copied' }).waitFor();
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(`${appConfig.cloud.connectorOrigin}/mcp`);

    await openSettings();
    await page.evaluate(() => {
      navigator.clipboard.writeText = () => Promise.reject(new DOMException('Write permission denied.', 'NotAllowedError'));
    });
    await panel().getByRole('button', { name: 'Copy address' }).click();
    expect(await panelError().textContent()).toBe('Select and copy the address above.');
    expect(await panel().getByRole('button', { name: 'Copy address' }).count()).toBe(1);
  });

  it('revokes a connection at the service and drops its row without fetching again', async () => {
    await openSettings();
    await untilListed();
    const lists: string[] = [];
    const onRequest = (request: Request) => {
      if (request.method() === 'GET' && request.url().endsWith('/api/mcp/connections')) lists.push(request.url());
    };
    page.on('request', onRequest);
    await rows().filter({ hasText: 'Claude' }).getByRole('button', { name: 'Revoke' }).click();
    await rows().filter({ hasText: 'Claude' }).waitFor({ state: 'detached' });
    page.off('request', onRequest);
    expect(lists).toEqual([]);
    expect(await rows().locator('strong').allTextContents()).toEqual(['<b>Tool</b> & co']);

    await openSettings();
    await untilListed();
    expect(await rows().locator('strong').allTextContents()).toEqual(['<b>Tool</b> & co']);
  });

  it('shows the service’s refusal of a revocation and keeps the row', async () => {
    await page.route(`${connectionsUrl}/*`, (route) => json(route, 404, { error: 'That connection no longer exists.' }));
    await rows().first().getByRole('button', { name: 'Revoke' }).click();
    await panelError().waitFor();
    expect(await panelError().textContent()).toBe('That connection no longer exists.');
    expect(await rows().count()).toBe(1);
    expect(await rows().first().getByRole('button', { name: 'Revoke' }).getAttribute('aria-disabled')).toBeNull();
    await page.unroute(`${connectionsUrl}/*`);
  });

  it.each([
    ['an error answer without an error member', (route: Route) => json(route, 500, { message: 'boom' }), unableText, 1],
    ['an error answer that is not JSON', (route: Route) => route.fulfill({ status: 502, body: '<h1>Bad gateway</h1>' }), unableText, 1],
    ['a success that is not JSON', (route: Route) => route.fulfill({ status: 200, body: 'revoked' }), 'parse:revoked', 1],
    ['a lost network', (route: Route) => route.abort('internetdisconnected'), unreachableText, 1],
    ['204 with no body, a success', (route: Route) => route.fulfill({ status: 204, body: '' }), null, 0],
  ])('handles %s', async (_, answer, expected, rowsLeft) => {
    await openSettings();
    await page.route(connectionsUrl, (route) =>
      json(route, 200, [{ id: 'a/b?c', clientName: 'Odd id', scopes: ['read'], expiresAt: 1_767_225_600, revoked: false }]),
    );
    const deletes: string[] = [];
    await page.route(`${connectionsUrl}/**`, (route) => {
      deletes.push(`${route.request().method()} ${new URL(route.request().url()).pathname}`);
      return answer(route);
    });
    await openSettings();
    await untilListed();
    await rows().first().getByRole('button', { name: 'Revoke' }).click();
    if (expected === null) {
      await rows().first().waitFor({ state: 'detached' });
      expect(await panelError().count()).toBe(0);
    } else {
      await panelError().waitFor();
      const text = expected.startsWith('parse:') ? await engineParseError(expected.slice(6)) : expected;
      expect(await panelError().textContent()).toBe(text);
    }
    expect(await rows().count()).toBe(rowsLeft);
    expect(deletes).toEqual(['DELETE /api/mcp/connections/a%2Fb%3Fc']);
    await page.unrouteAll();
  });

  it.each([
    ['only revoked connections', (route: Route) => json(route, 200, [{ id: '1', clientName: 'Gone', scopes: ['read'], expiresAt: 1, revoked: true }]), 'No active connections.'],
    ['a scope the page does not know', (route: Route) => json(route, 200, [{ id: '2', clientName: 'Cal', scopes: ['read', 'calendar:write'], expiresAt: 1_767_225_600 }]), 'row'],
    ['a refusal with an error member', (route: Route) => json(route, 401, { error: 'Your sign-in has expired. Sign in again.' }), 'alert:Your sign-in has expired. Sign in again.'],
    ['a refusal without one', (route: Route) => route.fulfill({ status: 500, body: '' }), `alert:${unableText}`],
    ['a connector out of reach', (route: Route) => route.abort('connectionrefused'), `alert:${unreachableText}`],
  ])('shows a list of %s', async (_, answer, expected) => {
    await page.route(connectionsUrl, answer);
    await openSettings();
    await untilListed();
    if (expected === 'row') {
      expect(await rows().locator('p.small').allTextContents()).toEqual([`${texts.read}; . Expires ${await localDate(1_767_225_600)}.`]);
    } else {
      if (expected.startsWith('alert:')) expect(await panelError().textContent()).toBe(expected.slice(6));
      else expect(await panel().getByText(expected).count()).toBe(1);
      expect(await rows().count()).toBe(0);
    }
    await page.unrouteAll();
  });
});

describe('the consent page against the local connector', () => {
  const consentUrl = '**/api/mcp/consent/**';
  const card = () => page.locator('.consent-page section.panel');
  const box = (scope: keyof typeof texts) => card().getByRole('checkbox', { name: texts[scope] });
  const allow = () => card().getByRole('button', { name: 'Allow selected access' });
  const deny = () => card().getByRole('button', { name: 'Deny' });
  const consentError = () => card().getByRole('alert');

  async function openConsent(id: string) {
    await page.goto(`${server.origin}/?connect=${encodeURIComponent(id)}`);
    await card().getByRole('heading', { name: 'Choose what to share.' }).waitFor();
  }

  function answersSent(): Array<{ allow: boolean; scopes: string[] }> {
    const sent: Array<{ allow: boolean; scopes: string[] }> = [];
    page.on('request', (request) => {
      if (request.method() === 'POST' && request.url().includes('/api/mcp/consent/')) sent.push(request.postDataJSON());
    });
    return sent;
  }

  it('asks what to share and sends the chosen scopes, read first, then follows the redirect', async () => {
    const { id } = await addRequest('Claude', ['read', 'activities:write', 'moves:write']);
    await openConsent(id);
    await card().getByRole('heading', { name: 'Claude wants to connect.' }).waitFor();
    expect(await card().locator('.eyebrow').textContent()).toBe('KINETTA CONNECTION');
    expect(await card().getByText(/^Signed in as/).textContent()).toBe(`Signed in as ${account.email}.`);
    expect(await card().getByText(/^Return address:/).textContent()).toBe(
      `Return address: ${server.origin}. This name and address are supplied by the connecting app.`,
    );
    expect([await box('read').isChecked(), await box('read').isDisabled()]).toEqual([true, true]);
    expect(await box('moves:write').isChecked()).toBe(false);
    expect(await page.locator('.sidebar').count()).toBe(0);
    await page.screenshot({ path: artifactPath('consent-1220.png') });

    await box('moves:write').check();
    await box('activities:write').check();
    await box('activities:write').uncheck();
    await box('activities:write').check();
    const sent = answersSent();
    await allow().click();
    await page.waitForURL((url) => url.searchParams.get('assistant') === 'callback');
    expect(new URL(page.url()).searchParams.get('code')).toMatch(/^[0-9a-f-]{36}$/);
    expect(sent).toEqual([{ allow: true, scopes: ['read', 'moves:write', 'activities:write'] }]);

    await openSettings();
    await untilListed();
    expect(await rows().locator('strong').allTextContents()).toContain('Claude');
  });

  it('denies with the chosen scopes and follows the redirect like Allow', async () => {
    const { id } = await addRequest('Gemini', ['activities:write']);
    await openConsent(id);
    await box('activities:write').waitFor();
    expect(await card().getByRole('checkbox').count()).toBe(1);
    const sent = answersSent();
    await deny().click();
    await page.waitForURL((url) => url.searchParams.get('assistant') === 'callback');
    expect(new URL(page.url()).searchParams.get('error')).toBe('access_denied');
    expect(sent).toEqual([{ allow: false, scopes: ['read'] }]);
  });

  it('follows only a redirect back to the return address shown, and never sends a taken answer again', async () => {
    const { id } = await addRequest('Claude', ['read']);
    const refused = [
      'javascript:alert(document.domain)',
      'data:text/html,<script>alert(1)</script>',
      `blob:${server.origin}/2f1c`,
      'file:///etc/passwd',
      'vbscript:msgbox(1)',
      'https://elsewhere.example/assistant-callback',
      `${server.origin.replace('127.0.0.1', 'localhost')}/assistant-callback`,
      '/assistant-callback',
      'not an address',
    ];
    let next = '';
    let posts = 0;
    await page.route(consentUrl, (route) => {
      if (route.request().method() !== 'POST') return route.fallback();
      posts += 1;
      return json(route, 200, { redirect: next });
    });
    for (const redirect of refused) {
      next = redirect;
      await openConsent(id);
      await allow().waitFor();
      const shownAt = page.url();
      const postsBefore = posts;
      await allow().click();
      await consentError().waitFor();
      expect(`${redirect} → ${await consentError().textContent()}`).toBe(`${redirect} → Connection failed.`);
      expect(page.url()).toBe(shownAt);
      expect(await allow().getAttribute('aria-disabled')).toBe('true');
      expect(posts - postsBefore).toBe(1);
    }
    await page.unrouteAll();
  });

  it.each([
    ['an expired request', 'missing-request', null, 'This connection request has expired. Start again in your AI assistant.'],
    ['a reply without redirect', null, (route: Route) => json(route, 200, { next: 'x' }), 'Connection failed.'],
    ['a refusal without an error member', null, (route: Route) => route.fulfill({ status: 500, body: 'oops' }), unableText],
    ['a success that is not JSON', null, (route: Route) => route.fulfill({ status: 200, body: 'ok' }), 'parse:ok'],
    ['a lost network', null, (route: Route) => route.abort('internetdisconnected'), unreachableText],
  ])('shows the failure of %s and stays', async (_, fixedId, postAnswer, expected) => {
    const id = fixedId ?? (await addRequest('Claude', ['read'])).id;
    if (postAnswer) {
      await page.route(consentUrl, (route) => (route.request().method() === 'POST' ? postAnswer(route) : route.fallback()));
    }
    await openConsent(id);
    if (postAnswer) {
      await allow().click();
    }
    await consentError().waitFor();
    const text = expected.startsWith('parse:') ? await engineParseError(expected.slice(6)) : expected;
    expect(await consentError().textContent()).toBe(text);
    expect(new URL(page.url()).searchParams.get('connect')).toBe(id);
    await page.unrouteAll();
  });

  it('sends a request id with “/” and “?” percent-encoded, and shows service texts as plain text', async () => {
    const paths: string[] = [];
    await page.route(consentUrl, (route) => {
      paths.push(new URL(route.request().url()).pathname);
      return json(route, 200, { clientName: '<img src=x onerror=alert(1)>Bot', scopes: ['read', 'moves:write'], redirectUri: '/relative/callback' });
    });
    await openConsent('a/b?c');
    await card().getByRole('heading', { name: '<img src=x onerror=alert(1)>Bot wants to connect.' }).waitFor();
    expect(paths).toEqual(['/api/mcp/consent/a%2Fb%3Fc']);
    expect(await card().locator('img').count()).toBe(0);
    // Not an absolute address: no return address, so no answer can be sent.
    expect(await card().getByText(/^Return address:/).count()).toBe(0);
    expect(await allow().getAttribute('aria-disabled')).toBe('true');
    expect(await deny().getAttribute('aria-disabled')).toBe('true');
    expect(await card().getByRole('link', { name: 'Back to Kinetta' }).getAttribute('href')).toBe('/');
    await page.unrouteAll();
  });
});
