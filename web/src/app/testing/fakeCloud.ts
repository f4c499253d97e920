import type { AccountUser, CloudModule } from '../../cloud/cloudContract';
import { InMemoryRepository } from './InMemoryRepository';

/** An error shaped like the cloud library's sign-in errors. */
export function authFailure(code: string): Error & { code: string } {
  return Object.assign(new Error(`Firebase: Error (${code}).`), { code });
}

export interface FakeCloud {
  module: CloudModule;
  /** The repository made for each signed-in user id, created on first use. */
  repositoryFor(uid: string, make?: () => InMemoryRepository): InMemoryRepository;
  /** Reports the restored sign-in state, as the library does once it knows it. */
  restore(user: AccountUser | null): void;
  /** The name of every sign-in operation called, in order. */
  calls: string[];
  /** A failure the next sign-in operation rejects with instead of running. */
  failNext(failure: unknown): void;
  /** Makes the next sign-in operation wait until the returned function is called. */
  holdNext(): () => void;
}

// A cloud module over a set of e-mail and password accounts held in memory.
export function createFakeCloud(accounts: Record<string, string> = {}): FakeCloud {
  const passwords = new Map(Object.entries(accounts));
  const listeners = new Set<(user: AccountUser | null) => void>();
  const repositories = new Map<string, InMemoryRepository>();
  const calls: string[] = [];
  let current: AccountUser | null = null;
  let known = false;
  let pendingFailure: { failure: unknown } | null = null;
  let gate: Promise<void> | null = null;

  const emit = (user: AccountUser | null) => {
    current = user;
    known = true;
    for (const listener of listeners) listener(user);
  };
  const idFor = (email: string) => `uid-${email}`;

  async function step(name: string): Promise<void> {
    calls.push(name);
    if (gate) {
      const waiting = gate;
      gate = null;
      await waiting;
    }
    if (pendingFailure) {
      const { failure } = pendingFailure;
      pendingFailure = null;
      throw failure;
    }
  }

  const repositoryFor = (uid: string, make?: () => InMemoryRepository) => {
    let repository = repositories.get(uid);
    if (!repository) {
      repository = make ? make() : new InMemoryRepository(uid);
      repositories.set(uid, repository);
    }
    return repository;
  };

  const module: CloudModule = {
    CloudRepository: function CloudRepository(uid: string) {
      return repositoryFor(uid);
    } as unknown as CloudModule['CloudRepository'],
    async accountToken() {
      if (!current) throw new Error('Sign in to connect your assistant.');
      return `token-${current.id}`;
    },
    async login(email, password) {
      await step('login');
      if (passwords.get(email) !== password) throw authFailure('auth/invalid-credential');
      emit({ id: idFor(email), email });
    },
    async register(email, password) {
      await step('register');
      if (passwords.has(email)) throw authFailure('auth/email-already-in-use');
      passwords.set(email, password);
      emit({ id: idFor(email), email });
    },
    async resetPassword() {
      await step('resetPassword');
    },
    async loginGoogle() {
      await step('loginGoogle');
      emit({ id: 'uid-google', email: 'google.user@example.com' });
    },
    async logout() {
      await step('logout');
      emit(null);
    },
    watchAuth(callback) {
      listeners.add(callback);
      if (known) queueMicrotask(() => listeners.has(callback) && callback(current));
      return () => listeners.delete(callback);
    },
  };

  return {
    module,
    repositoryFor,
    restore: emit,
    calls,
    failNext(failure) {
      pendingFailure = { failure };
    },
    holdNext() {
      let release!: () => void;
      gate = new Promise<void>((resolve) => (release = resolve));
      return release;
    },
  };
}
