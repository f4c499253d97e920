// @vitest-environment jsdom
import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import type { AppState, Day } from '../domain/records';
import { App } from './App';
import { createFakeCloud } from './testing/fakeCloud';
import { clockStart, stateOnClock, useFakeClockPerTest } from './testing/fakeClock';
import { InMemoryRepository } from './testing/InMemoryRepository';
import { allowModalDialogs } from './testing/modalDialogs';
import { settle, thisDevice } from './testing/signedIn';
import { createTestServices } from './testing/testServices';

useFakeClockPerTest();

const minute = 60_000;

/** A day working on this device for `workedMinutes`, its reminder due after 60 active minutes. */
function workingDay(workedMinutes: number): Day {
  const started = new Date(clockStart - workedMinutes * minute).toISOString();
  return { id: 'day-1', status: 'working', periods: [{ start: started, end: null }], changedAt: started, nextDueActiveMs: 60 * minute, reminderDevice: thisDevice };
}

/** The application signed in to one account; `signIn` brings the same account back after a sign-out. */
async function signedInWith(state: AppState) {
  allowModalDialogs();
  const cloud = createFakeCloud();
  const repository = cloud.repositoryFor('uid-sam', () => new InMemoryRepository('uid-sam', state));
  render(<App services={createTestServices(cloud, thisDevice)} />);
  const signIn = async () => {
    act(() => cloud.restore({ id: 'uid-sam', email: 'sam@example.com' }));
    await settle();
    screen.getByRole('navigation', { name: 'Main navigation' });
  };
  await signIn();
  const user = userEvent.setup({ delay: null });
  const click = async (element: HTMLElement) => {
    await user.click(element);
    await settle();
  };
  const signOut = async () => {
    await click(screen.getAllByRole('button', { name: 'Sign out' })[0]);
    await screen.findByRole('heading', { name: 'Hello, you.' });
  };
  return { repository, signIn, signOut, click };
}

describe('an action overtaken by Sign out', () => {
  it('never writes, even when the same account has signed in again by the time it could', async () => {
    const { repository, signIn, signOut, click } = await signedInWith(stateOnClock({ day: workingDay(30) }));
    const release = repository.holdNextSave();
    await click(screen.getByRole('button', { name: 'End my day' }));
    await click(within(screen.getByRole('dialog', { name: 'End my day' })).getByRole('button', { name: 'Confirm' }));

    await signOut();
    await signIn();
    await act(async () => release());
    await settle();

    expect(repository.stored.day).toEqual(workingDay(30));
    expect(screen.getByRole('button', { name: 'Take a break' })).toBeTruthy();
    expect(screen.getByRole('status').textContent).toBe('');
  });

  it('leaves the move the next session’s prompt shows, when its answer to the prompt comes after all', async () => {
    const { repository, signIn, signOut, click } = await signedInWith(stateOnClock({ day: workingDay(61) }));
    const promptMove = () => within(screen.getByRole('region', { name: 'Time to move' })).getByRole('heading', { level: 2 }).textContent;
    let answer!: () => void;
    const answered = new Promise<void>((resolve) => (answer = resolve));
    // Sent before the sign-out: its answer arrives later.
    repository.complete = () => answered;
    await click(screen.getByRole('button', { name: 'Done' }));

    await signOut();
    await signIn();
    const planned = promptMove();
    await click(screen.getByRole('button', { name: 'Swap' }));
    const swapped = promptMove();
    expect(swapped).not.toBe(planned);
    await act(async () => answer());
    await settle();

    expect(promptMove()).toBe(swapped);
    expect(screen.getByRole('status').textContent).toBe('');
  });
});
