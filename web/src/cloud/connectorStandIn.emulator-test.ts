import { afterEach, beforeEach, describe, expect, inject, it } from 'vitest';
import { currentIdToken, registerAccount } from './account';
import type { CloudClient } from './cloudClient';
import { closeClient, emulatorClient, freshEmail } from './testing/emulatorClient';

// The local connector stand-in, driven the way the page's connection panel and
// consent page drive the real service.

let client: CloudClient;

function service(path: string, init: RequestInit = {}, token?: string): Promise<Response> {
  const headers = new Headers(init.headers);
  if (token) headers.set('Authorization', `Bearer ${token}`);
  return fetch(`${inject('devCloud').origins.connector}${path}`, { ...init, headers });
}

async function signedInToken(): Promise<string> {
  await registerAccount(client.auth, freshEmail(), 'correct horse battery');
  return currentIdToken(client.auth);
}

async function connectionRequest(scopes: string[]): Promise<string> {
  const answer = await service('/emulator/v1/requests', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ clientName: 'Claude', scopes, redirectUri: 'https://assistant.example/back?session=7' }),
  });
  return (await answer.json()).id;
}

function answerRequest(id: string, token: string, allow: boolean, scopes: string[]): Promise<Response> {
  return service(
    `/api/mcp/consent/${encodeURIComponent(id)}`,
    { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ allow, scopes }) },
    token,
  );
}

beforeEach(() => {
  client = emulatorClient();
});

afterEach(async () => {
  await closeClient(client);
});

describe('connector stand-in', () => {
  it.each([
    ['no token', undefined],
    ['a token the Auth emulator does not know', 'not-a-token'],
  ])('refuses a request with %s, answering a JSON error', async (_, token) => {
    const answer = await service('/api/mcp/connections', {}, token);
    expect(answer.status).toBe(401);
    expect(await answer.json()).toEqual({ error: expect.any(String) });
  });

  it('lets the page read and allow a request, list the connection and revoke it', async () => {
    const token = await signedInToken();
    const id = await connectionRequest(['read', 'moves:write']);

    const request = await service(`/api/mcp/consent/${encodeURIComponent(id)}`, {}, token);
    expect(await request.json()).toEqual({
      clientName: 'Claude',
      scopes: ['read', 'moves:write'],
      redirectUri: 'https://assistant.example/back?session=7',
    });
    const { redirect } = await (await answerRequest(id, token, true, ['read', 'moves:write'])).json();
    expect(redirect).toMatch(/^https:\/\/assistant\.example\/back\?session=7&code=/);

    const [connection] = await (await service('/api/mcp/connections', {}, token)).json();
    expect(connection).toMatchObject({ clientName: 'Claude', scopes: ['read', 'moves:write'], revoked: false });
    expect(connection.expiresAt).toBeGreaterThan(Date.now() / 1000);

    const revoked = await service(`/api/mcp/connections/${connection.id}`, { method: 'DELETE' }, token);
    expect(revoked.status).toBe(200);
    await revoked.json();
    expect(await (await service('/api/mcp/connections', {}, token)).json()).toEqual([{ ...connection, revoked: true }]);
  });

  it('answers a request once; a denial returns to the app with an error and makes no connection', async () => {
    const token = await signedInToken();
    const id = await connectionRequest(['read']);
    const { redirect } = await (await answerRequest(id, token, false, ['read'])).json();
    expect(new URL(redirect).searchParams.get('error')).toBe('access_denied');

    const again = await answerRequest(id, token, true, ['read']);
    expect(again.status).toBe(404);
    expect(await again.json()).toEqual({ error: expect.any(String) });
    expect(await (await service('/api/mcp/connections', {}, token)).json()).toEqual([]);
  });

  it('keeps each account’s connections to itself', async () => {
    const owner = await signedInToken();
    await answerRequest(await connectionRequest(['read']), owner, true, ['read']);
    const [connection] = await (await service('/api/mcp/connections', {}, owner)).json();

    const stranger = await signedInToken();
    expect(await (await service('/api/mcp/connections', {}, stranger)).json()).toEqual([]);
    expect((await service(`/api/mcp/connections/${connection.id}`, { method: 'DELETE' }, stranger)).status).toBe(404);
  });

  it('lets the page’s own origin call it with a token', async () => {
    const answer = await service('/api/mcp/connections', {
      method: 'OPTIONS',
      headers: { Origin: 'kinetta://localhost', 'Access-Control-Request-Headers': 'authorization' },
    });
    expect(answer.status).toBe(204);
    expect(answer.headers.get('access-control-allow-origin')).toBe('kinetta://localhost');
    expect(answer.headers.get('access-control-allow-headers')).toMatch(/Authorization/);
  });
});
