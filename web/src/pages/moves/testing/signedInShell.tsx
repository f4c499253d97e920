import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { App } from '../../../app/App';
import type { PageName } from '../../../app/pageProps';
import { createFakeCloud } from '../../../app/testing/fakeCloud';
import { InMemoryRepository } from '../../../app/testing/InMemoryRepository';
import { createTestServices } from '../../../app/testing/testServices';
import { defaultAppState } from '../../../domain/defaults';
import type { AppState } from '../../../domain/records';

export { allowModalDialogs } from '../../../app/testing/modalDialogs';

/** A stored state: the defaults with some records replaced. */
export function stateWith(overrides: Partial<AppState> = {}): AppState {
  return { ...defaultAppState(), ...overrides };
}

/** Lets the actions and loads started so far end and their results render. */
async function settle(): Promise<void> {
  for (let i = 0; i < 6; i++) await act(async () => undefined);
}

/** The whole application, signed in with the given state stored, showing one page. */
export async function openSignedIn(page: PageName, initial: AppState = stateWith()) {
  const cloud = createFakeCloud();
  const repository = new InMemoryRepository('uid-sam', initial);
  cloud.repositoryFor(repository.uid, () => repository);
  const services = createTestServices(cloud);
  render(<App services={services} />);
  act(() => cloud.restore({ id: repository.uid, email: 'sam@example.com' }));
  const user = userEvent.setup({ delay: null });
  await user.click(await screen.findByRole('button', { name: page }));
  await settle();
  return { repository, services, user };
}

export const textOf = (selector: string): string | null => document.querySelector(selector)?.textContent ?? null;
