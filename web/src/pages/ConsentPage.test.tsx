// @vitest-environment jsdom
import { cleanup, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ConsentPage } from './ConsentPage';
import type { ConnectorAccess } from './connections/connectionService';

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

const service = 'https://connector.test';
const appOrigin = 'https://assistant.example';
const connector: ConnectorAccess = { serviceBaseUrl: () => service, token: async () => 'token' };

type Reply = { status: number; body: string };
const json = (value: unknown, status = 200): Reply => ({ status, body: JSON.stringify(value) });

/** The service: the request as given, then each answer's reply in turn; every answer sent is kept. */
function serve(redirectUri: string, replies: Reply[]) {
  const posted: unknown[] = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (_url: string, init: RequestInit) => {
      if (init.method !== 'POST') return new Response(JSON.stringify({ clientName: 'Claude', scopes: ['read'], redirectUri }));
      posted.push(JSON.parse(String(init.body)));
      const { status, body } = replies.shift() ?? json({ redirect: `${appOrigin}/done` });
      return new Response(body, { status });
    }),
  );
  return posted;
}

async function open(redirectUri: string, replies: Reply[]) {
  const posted = serve(redirectUri, replies);
  const navigate = vi.fn();
  render(<ConsentPage email="sam@example.com" requestId="r-1" connector={connector} navigate={navigate} />);
  await screen.findByRole('heading', { name: 'Claude wants to connect.' });
  return { posted, navigate, user: userEvent.setup() };
}

const allow = () => screen.getByRole('button', { name: 'Allow selected access' });
const deny = () => screen.getByRole('button', { name: 'Deny' });
const locked = () => [allow(), deny()].map((button) => button.getAttribute('aria-disabled') === 'true');

function engineParseError(text: string): string {
  try {
    JSON.parse(text);
    return '';
  } catch (error) {
    return (error as Error).message;
  }
}

describe('answering a connection request', () => {
  it('follows a redirect back to the return address shown', async () => {
    const { posted, navigate, user } = await open(`${appOrigin}/callback`, [json({ redirect: `${appOrigin}/callback?code=1` })]);
    await user.click(allow());
    await waitFor(() => expect(navigate).toHaveBeenCalledWith(`${appOrigin}/callback?code=1`));
    expect(posted).toEqual([{ allow: true, scopes: ['read'] }]);
    expect(locked()).toEqual([true, true]);
  });

  it.each([
    ['a redirect elsewhere', json({ redirect: 'https://elsewhere.example/callback' }), 'Connection failed.'],
    ['a reply without a redirect', json({ next: 'x' }), 'Connection failed.'],
    ['a reply that is not JSON', { status: 200, body: 'ok' }, engineParseError('ok')],
  ])('never sends a taken answer twice: after %s it says so and stays locked', async (_, reply, text) => {
    const { posted, navigate, user } = await open(`${appOrigin}/callback`, [reply]);
    await user.click(allow());
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe(text));
    expect(locked()).toEqual([true, true]);
    await user.click(allow());
    await user.click(deny());
    expect(posted).toHaveLength(1);
    expect(navigate).not.toHaveBeenCalled();
  });

  it('lets the user try again after the service refused the answer', async () => {
    const { posted, navigate, user } = await open(`${appOrigin}/callback`, [json({ error: 'Try again shortly.' }, 503)]);
    await user.click(deny());
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('Try again shortly.'));
    expect(locked()).toEqual([false, false]);
    await user.click(deny());
    await waitFor(() => expect(navigate).toHaveBeenCalledWith(`${appOrigin}/done`));
    expect(posted).toEqual([
      { allow: false, scopes: ['read'] },
      { allow: false, scopes: ['read'] },
    ]);
  });

  it('sends no answer at all when the app gave no address to return to', async () => {
    const { posted, user } = await open('/relative/callback', []);
    expect(locked()).toEqual([true, true]);
    await user.click(deny());
    await user.click(allow());
    expect(posted).toEqual([]);
  });
});
