import { act, render, screen } from '@testing-library/react';
import userEvent, { type UserEvent } from '@testing-library/user-event';
import { defaultAppState } from '../../domain/defaults';
import type { AppState, Preferences } from '../../domain/records';
import { App } from '../App';
import type { PageName } from '../pageNames';
import { createFakeCloud } from './fakeCloud';
import { InMemoryRepository } from './InMemoryRepository';
import { allowModalDialogs } from './modalDialogs';
import type { ShellServices } from '../shellServices';
import { createTestServices } from './testServices';

export const thisDevice = 'device-under-test';
export const otherDevice = 'device-elsewhere';

export type StoredStateChanges = Partial<Omit<AppState, 'preferences'>> & { preferences?: Partial<Preferences> };

/** A stored state: the defaults with some records, and some preferences, replaced. */
export function stateWith(changes: StoredStateChanges = {}): AppState {
  const base = defaultAppState();
  return { ...base, ...changes, preferences: { ...base.preferences, ...changes.preferences } };
}

/**
 * Lets every action started so far run to its end: the shell's state updates
 * after an await are rendered on a later task, so a few turns of the task
 * queue pass inside act.
 */
export async function settle(): Promise<void> {
  for (let i = 0; i < 5; i++) await act(() => new Promise<void>((resolve) => setImmediate(resolve)));
}

/** A user whose every gesture waits for what it started, so a test reads the outcome. */
function settlingUser(): UserEvent {
  const user = userEvent.setup({ delay: null });
  const settled =
    <A extends unknown[]>(gesture: (...args: A) => Promise<unknown>) =>
    async (...args: A) => {
      await gesture(...args);
      await settle();
    };
  return {
    ...user,
    click: settled(user.click),
    clear: settled(user.clear),
    type: settled(user.type),
    selectOptions: settled(user.selectOptions),
    keyboard: settled(user.keyboard),
  };
}

/** The whole application, signed in on this device with the given state stored, showing its start page. */
export async function renderSignedIn(initial: AppState = stateWith(), serviceChanges: Partial<ShellServices> = {}) {
  allowModalDialogs();
  const cloud = createFakeCloud();
  const repository = new InMemoryRepository('uid-sam', initial);
  cloud.repositoryFor(repository.uid, () => repository);
  const services = { ...createTestServices(cloud, thisDevice), ...serviceChanges };
  render(<App services={services} />);
  act(() => cloud.restore({ id: repository.uid, email: 'sam@example.com' }));
  await settle();
  screen.getByRole('navigation', { name: 'Main navigation' });
  return { repository, services, user: settlingUser(), settle };
}

/** The same, then one page opened from the navigation. */
export async function openSignedIn(
  page: PageName,
  initial: AppState = stateWith(),
  serviceChanges: Partial<ShellServices> = {},
) {
  const signedIn = await renderSignedIn(initial, serviceChanges);
  await signedIn.user.click(screen.getByRole('button', { name: page }));
  return signedIn;
}

export const textOf = (selector: string): string | null => document.querySelector(selector)?.textContent ?? null;
