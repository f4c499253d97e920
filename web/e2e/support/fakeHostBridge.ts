import type { BrowserContext, Page } from 'playwright-core';

export interface FakeHostOptions {
  /** What `google_sign_in` answers: an ID token, or the host's error text. */
  googleSignIn?: { idToken: string } | { error: string };
  /** Commands that fail, each with the host's error text. */
  failing?: Record<string, string>;
}

export interface HostCall {
  cmd: string;
  args: Record<string, unknown>;
}

// Runs in the page before its own scripts, in place of the desktop host's
// injected bridge: the same object shape, commands answered like the host's
// scheduler does when nothing goes wrong, every call recorded.
function installFakeHost(options: FakeHostOptions) {
  type Listener = { event: string; handler: number };
  const calls: HostCall[] = [];
  const callbacks = new Map<number, { callback: (value: unknown) => void; once: boolean }>();
  const listeners = new Map<number, Listener>();
  let nextId = 1;

  const transformCallback = (callback: (value: unknown) => void, once?: boolean) => {
    const id = nextId++;
    callbacks.set(id, { callback, once: Boolean(once) });
    return id;
  };
  const unregisterCallback = (id: number) => void callbacks.delete(id);

  async function invoke(cmd: string, args: Record<string, unknown> = {}) {
    calls.push({ cmd, args: JSON.parse(JSON.stringify(args)) });
    if (options.failing && Object.hasOwn(options.failing, cmd)) throw new Error(options.failing[cmd]);
    switch (cmd) {
      case 'plugin:event|listen': {
        const id = nextId++;
        listeners.set(id, { event: String(args.event), handler: Number(args.handler) });
        return id;
      }
      case 'plugin:event|unlisten':
        listeners.delete(Number(args.eventId));
        return null;
      case 'schedule_reminder':
      case 'stop_reminder_voice':
      case 'preview_reminder_voice':
        return null;
      case 'confirm_reminder':
        return true;
      case 'prepare_reminder_voice':
        return `${'0'.repeat(64)}.wav`;
      case 'google_sign_in': {
        const answer = options.googleSignIn ?? { error: 'Google sign-in was cancelled or refused. Please try again.' };
        if ('error' in answer) throw new Error(answer.error);
        return answer.idToken;
      }
      default:
        throw new Error(`Unknown command ${cmd}`);
    }
  }

  const emit = (event: string, payload: unknown) => {
    for (const [id, listener] of listeners) {
      if (listener.event !== event) continue;
      const entry = callbacks.get(listener.handler);
      entry?.callback({ event, id, payload });
    }
  };

  // The page's side of the listener records: removing one stops its delivery.
  const hostEventRegistry = Object.freeze({
    remove: (_event: string, id: number) => void listeners.delete(id),
  });

  Object.defineProperty(window, 'hostBridge', {
    value: Object.freeze({ invoke, transformCallback, unregisterCallback, hostEventRegistry }),
    configurable: false,
    enumerable: false,
  });
  Object.assign(window, { __kntHostCalls: calls, __kntHostEmit: emit });
}

/** Every page of the context starts with the fake desktop host in place. */
export async function addFakeHost(context: BrowserContext, options: FakeHostOptions = {}): Promise<void> {
  await context.addInitScript(installFakeHost, options);
}

export async function hostCalls(page: Page): Promise<HostCall[]> {
  return page.evaluate(() => (window as unknown as { __kntHostCalls: HostCall[] }).__kntHostCalls);
}

/** An unsigned Google ID token, which the local identity emulator accepts. */
export function fakeGoogleIdToken(email: string, subject = `google-${email}`): string {
  const part = (value: object) => Buffer.from(JSON.stringify(value)).toString('base64url');
  return `${part({ alg: 'none', typ: 'JWT' })}.${part({ sub: subject, email, email_verified: true, iss: 'https://accounts.google.com', aud: 'kinetta' })}.`;
}
