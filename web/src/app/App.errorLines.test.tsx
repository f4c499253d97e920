// @vitest-environment jsdom
import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { generatedExport } from '../domain/import/testing/exportFixture';
import { stateOnClock, useFakeClockPerTest } from './testing/fakeClock';
import { openSignedIn, renderSignedIn, settle } from './testing/signedIn';
import type { InMemoryRepository } from './testing/InMemoryRepository';

useFakeClockPerTest();

const unreachableText = 'Unable to reach your account. Check your connection and try again.';
const offline = () => Object.assign(new Error('Request failed with error: Failed to fetch'), { code: 'unknown' });
const pageAlert = () => document.querySelector('.content > .message.error > span')?.textContent ?? null;
const dialogAlert = () => document.querySelector('dialog .message.error')?.textContent ?? null;
const statusLine = () => document.querySelector('.content > .message[role=status]')?.textContent ?? null;

/** The account's reads fail as without a network until `reachable` is set again. */
function readsWhen(repository: InMemoryRepository) {
  const load = repository.load.bind(repository);
  const network = { reachable: true };
  repository.load = (force) => (network.reachable ? load(force) : Promise.reject(offline()));
  return network;
}

const backOnline = async () => {
  await act(async () => void window.dispatchEvent(new Event('online')));
  await settle();
};

async function openStartDialog(user: Awaited<ReturnType<typeof renderSignedIn>>['user']) {
  await user.click(screen.getByRole('button', { name: 'Start my day' }));
  return screen.getByRole('dialog', { name: 'Start my day' });
}

describe('the error lines', () => {
  it('show a dialog’s failure once, in the dialog, and closing it takes the line away even when the page said the same before', async () => {
    const { repository, user } = await renderSignedIn(stateOnClock());
    const network = readsWhen(repository);
    network.reachable = false;
    await backOnline();
    expect(pageAlert()).toBe(unreachableText);

    repository.save = () => Promise.reject(offline());
    const dialog = await openStartDialog(user);
    await user.click(within(dialog).getByRole('button', { name: 'Confirm' }));
    expect(dialogAlert()).toBe(unreachableText);
    expect(screen.getAllByRole('alert')).toHaveLength(1);

    await user.click(within(dialog).getByRole('button', { name: 'Close' }));
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('keep, after a dialog closes, a line that came from elsewhere while it was open', async () => {
    const { repository, user } = await renderSignedIn(stateOnClock());
    const network = readsWhen(repository);
    const dialog = await openStartDialog(user);
    network.reachable = false;
    await backOnline();
    expect(dialogAlert()).toBe(unreachableText);
    expect(screen.getAllByRole('alert')).toHaveLength(1);

    await user.click(within(dialog).getByRole('button', { name: 'Close' }));
    expect(pageAlert()).toBe(unreachableText);
  });

  it.each([
    ['could not reach the account goes with the first good read', offline(), null],
    ['was refused keeps its line through it', new Error('Missing or insufficient permissions.'), 'Missing or insufficient permissions.'],
  ])('an action that %s', async (_, failure, left) => {
    const { repository, user } = await renderSignedIn(stateOnClock());
    const network = readsWhen(repository);
    // The network goes with the write: the read after the failure cannot reach the account either.
    repository.save = async () => {
      network.reachable = false;
      throw failure;
    };
    const dialog = await openStartDialog(user);
    await user.click(within(dialog).getByRole('button', { name: 'Confirm' }));
    expect(dialogAlert()).toBe(left ?? unreachableText);

    network.reachable = true;
    await backOnline();
    expect(dialogAlert()).toBe(left);
  });
});

describe('an import that stops part-way', () => {
  it('says what it stored, and why the rest was not, with the review closed', async () => {
    const { repository, user } = await openSignedIn('Settings', stateOnClock());
    const network = readsWhen(repository);
    // The network goes after the first slice: the reads after the failure cannot reach the account either.
    repository.import = async (_records, onStored) => {
      onStored?.(100);
      network.reachable = false;
      throw offline();
    };
    const file = new File([JSON.stringify(generatedExport(150))], 'export.json', { type: 'application/json' });
    await user.upload(screen.getByLabelText('Choose Slatebook export'), file);
    const review = await screen.findByRole('dialog', { name: 'Review your Slatebook import' });
    await user.click(within(review).getByRole('checkbox'));
    fireEvent.submit(review.querySelector('form')!);
    await settle();

    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(statusLine()).toBe('100 records imported.');
    expect(pageAlert()).toBe(unreachableText);
  });
});
