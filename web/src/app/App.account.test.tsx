// @vitest-environment jsdom
import { act, cleanup, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { generatedExport } from '../domain/import/testing/exportFixture';
import { App } from './App';
import { createFakeCloud, type FakeCloud } from './testing/fakeCloud';
import { allowModalDialogs } from './testing/modalDialogs';
import { settle } from './testing/signedIn';
import { createTestServices } from './testing/testServices';

const shared = vi.hoisted(() => ({ cloud: undefined as unknown as import('./testing/fakeCloud').FakeCloud }));
// The connector as the signed-in account of the fake cloud reaches it.
vi.mock('../pages/connections/liveConnector', () => ({
  liveConnector: { serviceBaseUrl: () => 'https://connector.test', token: () => shared.cloud.module.accountToken() },
}));

const ann = { id: 'uid-ann', email: 'ann@example.com' };
const ben = { id: 'uid-ben', email: 'ben@example.com' };

/** Each account's connections, answered when the test lets the account's request through. */
const listed: Record<string, string> = { 'token-uid-ann': 'Ann’s assistant', 'token-uid-ben': 'Ben’s assistant' };
let heldAnswers: Map<string, () => void>;

beforeEach(() => {
  allowModalDialogs();
  heldAnswers = new Map();
  vi.stubGlobal('fetch', async (_url: string, init: RequestInit) => {
    const token = String((init.headers as Record<string, string>).Authorization).replace('Bearer ', '');
    await new Promise<void>((resolve) => heldAnswers.set(token, resolve));
    const body = [{ id: `c-${token}`, clientName: listed[token], scopes: ['read'], expiresAt: 1_767_225_600 }];
    return new Response(JSON.stringify(body), { status: 200 });
  });
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

async function signedInAs(cloud: FakeCloud, account: typeof ann) {
  act(() => cloud.restore(account));
  await settle();
}

async function openSettingsAs(account: typeof ann) {
  const cloud = createFakeCloud();
  shared.cloud = cloud;
  render(<App services={createTestServices(cloud)} />);
  await signedInAs(cloud, account);
  const user = userEvent.setup();
  await user.click(screen.getByRole('button', { name: 'Settings' }));
  return { cloud, user };
}

const connectionNames = () => [...document.querySelectorAll('.connection-row strong')].map((name) => name.textContent);
const answer = async (account: typeof ann) => {
  await waitFor(() => expect(heldAnswers.has(`token-${account.id}`)).toBe(true));
  act(() => heldAnswers.get(`token-${account.id}`)!());
  await settle();
};

describe('a change of account from one user straight to another', () => {
  it('shows only the new account’s connections, and drops the old account’s answer that comes late', async () => {
    const { cloud } = await openSettingsAs(ann);
    await answer(ann);
    expect(connectionNames()).toEqual(['Ann’s assistant']);

    await signedInAs(cloud, ben);
    expect(connectionNames()).toEqual([]);
    await answer(ben);
    expect(connectionNames()).toEqual(['Ben’s assistant']);

    // Ann again, whose list is still on its way when Ben signs in once more.
    await signedInAs(cloud, ann);
    await waitFor(() => expect(heldAnswers.has('token-uid-ann')).toBe(true));
    const annAnswer = heldAnswers.get('token-uid-ann')!;
    heldAnswers.delete('token-uid-ann');
    await signedInAs(cloud, ben);
    act(annAnswer);
    await answer(ben);
    expect(connectionNames()).toEqual(['Ben’s assistant']);
  });

  it('never opens an import preview read for the old account, nor writes it into the new one', async () => {
    const { cloud, user } = await openSettingsAs(ann);
    let readFile!: () => void;
    const file = new File([JSON.stringify(generatedExport(3))], 'export.json', { type: 'application/json' });
    const text = file.text.bind(file);
    Object.assign(file, { text: () => new Promise<string>((resolve) => (readFile = () => void text().then(resolve))) });
    await user.upload(screen.getByLabelText('Choose Slatebook export'), file);
    await waitFor(() => expect(readFile).toBeTypeOf('function'));

    await signedInAs(cloud, ben);
    act(readFile);
    await settle();
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(cloud.repositoryFor(ben.id).stored.activities).toEqual([]);
    expect(cloud.repositoryFor(ann.id).stored.activities).toEqual([]);
  });
});
