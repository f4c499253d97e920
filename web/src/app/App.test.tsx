// @vitest-environment jsdom
import { act, cleanup, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { App } from './App';
import { createFakeCloud, type FakeCloud } from './testing/fakeCloud';
import { InMemoryRepository } from './testing/InMemoryRepository';
import { allowModalDialogs } from './testing/modalDialogs';
import { settle } from './testing/signedIn';
import { createTestServices } from './testing/testServices';

beforeAll(allowModalDialogs);
afterEach(cleanup);

const resetText = 'If an account matches that email, a reset link is on its way.';
const wrongPasswordText = 'That email and password did not match. Try again or reset your password.';

function start(cloud: FakeCloud = createFakeCloud({ 'sam@example.com': 'correct horse' })) {
  const services = createTestServices(cloud);
  render(<App services={services} />);
  return { cloud, services, user: userEvent.setup() };
}

const submitButton = () => screen.getByRole('button', { name: /^(Sign in|Create account|Send reset link)/ });
const statusText = () => screen.getByRole('status').textContent;
const googleButton = () => screen.queryByRole('button', { name: 'Continue with Google' });

async function fillSignIn(user: ReturnType<typeof userEvent.setup>, email: string, password?: string) {
  await user.type(screen.getByLabelText('Email'), email);
  if (password !== undefined) await user.type(screen.getByLabelText('Password'), password);
}

async function signedIn(cloud: FakeCloud, repository?: InMemoryRepository) {
  if (repository) cloud.repositoryFor(repository.uid, () => repository);
  act(() => cloud.restore({ id: repository?.uid ?? 'uid-sam', email: 'sam@example.com' }));
  await screen.findByRole('navigation', { name: 'Main navigation' });
  return cloud.repositoryFor(repository?.uid ?? 'uid-sam');
}

describe('welcome page', () => {
  it('keeps both sign-in buttons disabled until the sign-in state is known, while mode links work', async () => {
    const { cloud, user } = start();
    expect(submitButton().getAttribute('aria-disabled')).toBe('true');
    expect((googleButton() as HTMLButtonElement).disabled).toBe(true);

    await user.click(screen.getByRole('button', { name: 'Create an account' }));
    expect(screen.getByRole('heading', { level: 2 })?.textContent).toContain('Make yourself at home.');
    expect(submitButton()?.textContent).toContain('Create account');

    act(() => cloud.restore(null));
    await waitFor(() => expect(submitButton().hasAttribute('aria-disabled')).toBe(false));
    expect((googleButton() as HTMLButtonElement).disabled).toBe(false);
  });

  it('names the platforms Kinetta runs on', () => {
    start();
    const pills = document.querySelector('.welcome-pills') as HTMLElement;
    expect([...pills.children].map((pill) => pill.textContent)).toEqual(['Linux', 'iPhone', 'Android', 'Web']);
  });

  it.each([
    ['login', [], 'Hello, you.', 'Sign in', true, 'current-password', ['Create an account', 'Forgot password?']],
    ['register', ['Create an account'], 'Make yourself at home.', 'Create account', true, 'new-password', ['Back to sign in']],
    ['reset', ['Forgot password?'], 'Let’s get you back in.', 'Send reset link', false, null, ['Back to sign in']],
  ] as const)('%s mode shows its heading, fields and links', async (_mode, clicks, heading, submit, withPassword, autocomplete, links) => {
    const { user } = start();
    for (const name of clicks) await user.click(screen.getByRole('button', { name }));
    expect(screen.getByRole('heading', { level: 2 })?.textContent).toContain(heading);
    expect(submitButton()?.textContent).toContain(submit);
    expect(submitButton().getAttribute('type')).toBe('submit');
    expect(googleButton() !== null).toBe(withPassword);
    const password = screen.queryByLabelText('Password');
    expect(password?.getAttribute('autocomplete') ?? null).toBe(autocomplete);
    if (password) expect(password.getAttribute('minlength')).toBe('8');
    const linkRow = document.querySelector('.auth-links') as HTMLElement;
    expect(within(linkRow).getAllByRole('button').map((b) => b.textContent)).toEqual(links);
  });

  it('keeps the typed e-mail and the message lines across mode switches', async () => {
    const { cloud, user } = start();
    act(() => cloud.restore(null));
    await fillSignIn(user, 'sam@example.com', 'wrong password');
    await user.click(submitButton());
    expect((await screen.findByRole('alert')).textContent).toContain(wrongPasswordText);

    await user.click(screen.getByRole('button', { name: 'Forgot password?' }));
    expect((screen.getByLabelText('Email') as HTMLInputElement).value).toBe('sam@example.com');
    expect(screen.getByRole('alert')?.textContent).toContain(wrongPasswordText);
  });

  it('sends a reset request, returns to sign-in and says so; the next failure clears that line', async () => {
    const { cloud, user } = start();
    act(() => cloud.restore(null));
    await user.click(screen.getByRole('button', { name: 'Forgot password?' }));
    await fillSignIn(user, 'nobody@example.com');
    // The live region is there before it has anything to say, and the same one speaks.
    const region = screen.getByRole('status');
    expect([region.textContent, region.className]).toEqual(['', '']);
    await user.click(submitButton());

    await waitFor(() => expect(region.textContent).toBe(resetText));
    expect(region.isConnected && region.className === 'message').toBe(true);
    expect(screen.getByRole('heading', { level: 2 })?.textContent).toContain('Hello, you.');
    expect(cloud.calls).toEqual(['resetPassword']);

    await user.type(screen.getByLabelText('Password'), 'not the password');
    await user.click(submitButton());
    expect((await screen.findByRole('alert')).textContent).toContain(wrongPasswordText);
    expect(statusText()).toBe('');
  });

  it('runs one request at a time: buttons disabled and a second submission dropped', async () => {
    const { cloud, user } = start();
    act(() => cloud.restore(null));
    await fillSignIn(user, 'sam@example.com', 'correct horse');
    const release = cloud.holdNext();
    await user.click(submitButton());

    expect(submitButton().getAttribute('aria-disabled')).toBe('true');
    expect((googleButton() as HTMLButtonElement).disabled).toBe(true);
    await user.click(submitButton());
    await user.keyboard('{Enter}');
    expect(cloud.calls).toEqual(['login']);

    release();
    await screen.findByRole('navigation', { name: 'Main navigation' });
    expect(statusText()).toBe('');
  });

  it('shows the host’s own text when Google sign-in fails', async () => {
    const { cloud, user } = start();
    act(() => cloud.restore(null));
    cloud.failNext(new Error('Google sign-in timed out. Please try again.'));
    await user.click(googleButton()!);
    expect((await screen.findByRole('alert')).textContent).toContain('Google sign-in timed out. Please try again.');
    expect(cloud.calls).toEqual(['loginGoogle']);
  });

  it('shows why the cloud could not be loaded and lets the user see the form', async () => {
    const cloud = createFakeCloud();
    const services = { ...createTestServices(cloud), loadCloudModule: () => Promise.reject(new Error('Failed to fetch dynamically imported module')) };
    render(<App services={services} />);
    expect((await screen.findByRole('alert')).textContent).toContain('Failed to fetch dynamically imported module');
    expect(submitButton().hasAttribute('aria-disabled')).toBe(false);
  });

  it('creates an account and gives way to the shell without a status line', async () => {
    const { cloud, user } = start();
    act(() => cloud.restore(null));
    await user.click(screen.getByRole('button', { name: 'Create an account' }));
    await fillSignIn(user, 'new@example.com', 'a long password');
    await user.click(submitButton());
    await screen.findByRole('navigation', { name: 'Main navigation' });
    expect(screen.getByText('new@example.com')).toBeTruthy();
    expect(statusText()).toBe('');
  });
});

describe('application shell', () => {
  it('navigates between the four pages with their headings and reloads the state at each change', async () => {
    const { cloud, user } = start();
    const repository = await signedIn(cloud);
    await waitFor(() => expect(repository.loads).toEqual([true]));

    const nav = screen.getByRole('navigation', { name: 'Main navigation' });
    expect(within(nav).getAllByRole('button').map((b) => b.textContent)).toEqual(['Today', 'My moves', 'Activity', 'Settings']);
    const heading = () => screen.getByRole('heading', { level: 1 }).textContent;
    const headingButton = () => document.querySelector('.page-heading .app-button')?.textContent ?? null;

    expect(heading()).toBe('A little goes a long way.');
    expect(headingButton()).toBe('Log activity');
    expect(within(nav).getByRole('button', { name: 'Today' }).getAttribute('aria-current')).toBe('page');

    const expectations = [
      ['My moves', 'My moves', 'Add a move'],
      ['Activity', 'Activity', 'Log activity'],
      ['Settings', 'Settings', null],
    ] as const;
    for (const [label, title, button] of expectations) {
      await user.click(within(nav).getByRole('button', { name: label }));
      expect(heading()).toBe(title);
      expect(headingButton()).toBe(button);
      expect(within(nav).getByRole('button', { name: label }).classList.contains('active')).toBe(true);
      expect(document.querySelector('.page-heading .eyebrow')?.textContent).toContain('YOUR MOVEMENT, YOUR WAY');
    }
    await user.click(screen.getByRole('link', { name: /Kinetta/ }));
    expect(heading()).toBe('A little goes a long way.');
    await waitFor(() => expect(repository.loads).toEqual([true, true, true, true, true]));
  });

  it('reads the page shown again when its own button is clicked', async () => {
    const { cloud, user } = start();
    const repository = await signedIn(cloud);
    await waitFor(() => expect(repository.loads).toEqual([true]));
    await user.click(screen.getByRole('button', { name: 'Today' }));
    await waitFor(() => expect(repository.loads).toEqual([true, true]));
    await user.click(screen.getByRole('link', { name: /Kinetta/ }));
    await waitFor(() => expect(repository.loads).toEqual([true, true, true]));
  });

  it('shows no page and writes nothing until the account has been read, and reads again when back online', async () => {
    const { cloud, user } = start();
    const repository = new InMemoryRepository('uid-sam');
    repository.stored.preferences = { ...repository.stored.preferences, intervalMinutes: 50, onboarding: true };
    const load = repository.load.bind(repository);
    let reachable = false;
    let attempts = 0;
    repository.load = (force) =>
      ++attempts && reachable ? load(force) : Promise.reject(Object.assign(new Error('Request failed with error: Failed to fetch'), { code: 'unknown' }));
    await signedIn(cloud, repository);

    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('Unable to reach your account. Check your connection and try again.'));
    expect(document.querySelector('.account-load')?.textContent).toBe(
      'Your account could not be loaded, so nothing can be changed yet. Kinetta tries again when you return to this window, open a page or come back online.',
    );
    expect(screen.queryByRole('button', { name: 'Start my day' })).toBeNull();
    // The heading offers no record it could not save.
    expect(screen.queryByRole('button', { name: 'Log activity' })).toBeNull();
    const attemptsBefore = attempts;
    await user.click(screen.getByRole('button', { name: 'My moves' }));
    expect(attempts).toBe(attemptsBefore + 1);
    expect(screen.queryByRole('checkbox')).toBeNull();
    expect(screen.queryByRole('button', { name: 'Add a move' })).toBeNull();
    expect(repository.stored.activities).toEqual([]);

    reachable = true;
    await act(async () => void window.dispatchEvent(new Event('online')));
    await screen.findAllByRole('checkbox');
    expect(document.querySelector('.account-load')).toBeNull();
    // The failed reads' line goes with the first good one.
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByRole('button', { name: 'Add a move' })).toBeTruthy();
  });

  it('opens the new-activity and new-move dialogs from the page heading', async () => {
    const { cloud, user } = start();
    await signedIn(cloud);
    await user.click(await screen.findByRole('button', { name: 'Log activity' }));
    expect(screen.getByRole('dialog', { name: 'Log activity' })).toBeTruthy();
    await user.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'Close' }));
    expect(screen.queryByRole('dialog')).toBeNull();

    await user.click(screen.getByRole('button', { name: 'My moves' }));
    await user.click(screen.getByRole('button', { name: 'Add a move' }));
    expect(screen.getByRole('dialog', { name: 'Add a move' })).toBeTruthy();
  });

  it('offers the unit suggestions and shows the date and account indicator', async () => {
    const { cloud } = start();
    await signedIn(cloud);
    const options = [...document.querySelectorAll('datalist#units option')].map((o) => o.getAttribute('value'));
    expect(options).toEqual(['reps', 'minutes', 'steps', 'km', 'glasses']);
    expect(document.querySelector('.topbar .connection')?.textContent).toContain('Your account');
    expect(document.querySelector('.app-footer')?.textContent).toContain('A nudge, not a nag. Kinetta · Early preview');
  });

  it('drops a load that answers after a newer one began', async () => {
    const { cloud, services, user } = start();
    const repository = new InMemoryRepository('uid-sam');
    repository.holdLoads();
    await signedIn(cloud, repository);
    await waitFor(() => expect(repository.heldLoadCount).toBe(1));

    repository.stored.preferences = { ...repository.stored.preferences, intervalMinutes: 45 };
    await user.click(screen.getByRole('button', { name: 'Settings' }));
    await waitFor(() => expect(repository.heldLoadCount).toBe(2));
    // The newer load (interval 45) answers first, the stale one last.
    await act(async () => repository.releaseLoadAt(1));
    repository.stored.preferences = { ...repository.stored.preferences, intervalMinutes: 30 };
    await act(async () => repository.releaseLoadAt(0));

    const shown = services.syncs.filter((state) => state !== null).map((state) => state!.preferences.intervalMinutes);
    expect(shown.at(-1)).toBe(45);
    expect(shown).not.toContain(30);
  });

  it('signs out through a reminder cancel first and shows the welcome page', async () => {
    const { cloud, services, user } = start();
    const repository = await signedIn(cloud);
    await waitFor(() => expect(repository.loads).toEqual([true]));
    const logout = cloud.module.logout;
    let lastSyncBeforeLogout: unknown;
    cloud.module.logout = () => {
      lastSyncBeforeLogout = services.syncs.at(-1);
      return logout();
    };

    await user.click(screen.getByRole('button', { name: 'Sign out' }));
    expect(await screen.findByRole('heading', { name: 'Hello, you.' })).toBeTruthy();
    expect(lastSyncBeforeLogout).toBeNull();
    expect(cloud.calls).toEqual(['logout']);
    // No cached reload of the account that just left.
    expect(repository.loads).toEqual([true]);
  });

  it('still signs out when cancelling the reminder fails, and shows that failure', async () => {
    const { cloud, services, user } = start();
    await signedIn(cloud);
    services.failNextCancel(new Error('Unable to reach the reminder service'));

    await user.click(screen.getByRole('button', { name: 'Sign out' }));
    expect(await screen.findByRole('heading', { name: 'Hello, you.' })).toBeTruthy();
    expect(screen.getByRole('alert')?.textContent).toContain('Unable to reach the reminder service');
    expect(cloud.calls).toEqual(['logout']);
  });

  it('ignores a second sign-out while one runs', async () => {
    const { cloud, user } = start();
    await signedIn(cloud);
    const release = cloud.holdNext();
    await user.click(screen.getByRole('button', { name: 'Sign out' }));
    expect(document.querySelector('.topbar .connection')?.textContent).toContain('Saving…');
    await user.click(screen.getByRole('button', { name: 'Sign out' }));
    release();
    await screen.findByRole('heading', { name: 'Hello, you.' });
    expect(cloud.calls).toEqual(['logout']);
  });

  it.each([
    ['fails', 'the welcome page'],
    ['answers', 'the next account'],
  ] as const)('signs out at once while a save hangs; when the save %s at last, %s hears nothing of it', async (outcome, hearer) => {
    const { cloud, user } = start();
    const repository = await signedIn(cloud);
    await waitFor(() => expect(repository.loads).toEqual([true]));
    let answer!: () => void;
    const answered = new Promise<void>((resolve) => (answer = resolve));
    repository.save = async () => {
      await answered;
      if (outcome === 'fails') throw new Error('Unable to reach your account. Check your connection and try again.');
    };
    await user.click(screen.getByRole('button', { name: 'Settings' }));
    await user.click(screen.getByRole('button', { name: 'Save preferences' }));
    expect(document.querySelector('.topbar .connection')?.textContent).toContain('Saving…');

    await user.click(screen.getAllByRole('button', { name: 'Sign out' })[0]);
    await screen.findByRole('heading', { name: 'Hello, you.' });
    if (hearer === 'the next account') await signedIn(cloud, new InMemoryRepository('uid-kim'));
    await act(async () => {
      answer();
      await answered;
    });
    await settle();
    // The page's own error line, which the welcome page has too.
    expect(screen.queryByRole('button', { name: 'Dismiss error' })).toBeNull();
    expect(statusText()).toBe('');
    if (hearer === 'the next account') expect(document.querySelector('.topbar .connection')?.textContent).toContain('Your account');
  });

  it('shows reminder failures with the saved-but prefix, and reminder error events as they are', async () => {
    const { cloud, services } = start();
    services.failNextSync(new Error('Reminder is too long'));
    await signedIn(cloud);
    expect((await screen.findByRole('alert')).textContent).toContain(
      'Your change saved, but the reminder could not be scheduled: Reminder is too long',
    );
    act(() => {
      window.dispatchEvent(new CustomEvent('knt-reminder-error', { detail: 'The reminder expired before it could be shown.' }));
    });
    expect(screen.getByRole('alert')?.textContent).toContain('The reminder expired before it could be shown.');
  });
});
