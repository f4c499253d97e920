// How the page tells a cloud it cannot reach from a cloud that answered "no".

export const unreachableText = 'Unable to reach your account. Check your connection and try again.';
export const unconfirmedText = 'Your change could not be confirmed. Kinetta shows what your account holds as soon as it answers.';

/** How long the cloud may stay silent before the action waiting for it gives up. */
export const cloudTimeoutMs = 30_000;

const never = new Promise<void>(() => undefined);

/**
 * A request that got no answer in time. `ended` settles once the request
 * given up on has ended after all (it may never).
 */
export class CloudTimeout extends Error {
  constructor(
    readonly ended: Promise<void> = never,
    message: string = unreachableText,
  ) {
    super(message);
    this.name = 'CloudTimeout';
  }
}

/** A write given up on after it was sent: it may still land, so it cannot be called failed. */
export class CloudUnconfirmed extends CloudTimeout {
  constructor(ended?: Promise<void>) {
    super(ended, unconfirmedText);
    this.name = 'CloudUnconfirmed';
  }
}

// What the engines' fetch says when no connection could be made (Chromium,
// WebKit, Firefox, Node), alone or as the document store words it.
const connectionFailure =
  /^(?:Request failed with error: )?(?:Failed to fetch|Load failed|NetworkError when attempting to fetch resource\.|fetch failed)(?: \(.*\))?$/s;
// The document store's codes for a service it could not reach or that did not answer.
const unreachableCodes = new Set(['unavailable', 'deadline-exceeded']);

/** True for a failure that means the cloud could not be reached, not that it refused. */
export function isUnreachable(failure: unknown): boolean {
  if (failure instanceof CloudTimeout) return true;
  if (typeof failure !== 'object' || failure === null) return false;
  const { code, message } = failure as { code?: unknown; message?: unknown };
  if (typeof code === 'string' && unreachableCodes.has(code)) return true;
  return typeof message === 'string' && connectionFailure.test(message);
}

/**
 * The work's answer, or a `CloudTimeout` once `ms` have passed without one.
 * The work itself is not stopped: a write may still land later.
 */
export function withTimeout<T>(work: Promise<T>, ms: number = cloudTimeoutMs): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const expiry = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new CloudTimeout()), ms);
  });
  return Promise.race([work, expiry]).finally(() => clearTimeout(timer));
}
