import { CloudTimeout, CloudUnconfirmed, cloudTimeoutMs, isUnreachable } from './cloudFailure';

/** What an action's requests tell its silence limit, and what it tells them. */
export interface CloudWatch {
  /** True once the action has been given up: from then on it may write nothing. */
  readonly abandoned: boolean;
  /**
   * The request's own outcome. Its good answer counts as heard while no later
   * attempt has begun; a failure is no answer from the cloud, so the silence goes on.
   */
  answer<T>(request: Promise<T>): Promise<T>;
  /** Begins the action's next attempt: answers to the requests of earlier ones are heard no more. */
  attempt(): CloudWatch;
  /** Writes were handed over to be sent: from now on they may land without the page hearing of it. */
  sent(): void;
}

/** Thrown by the work of a given-up action where it stops: nobody waits for its result any more. */
export class AbandonedWork extends Error {
  constructor() {
    super('The action was given up.');
    this.name = 'AbandonedWork';
  }
}

export function refuseIfAbandoned(watch: CloudWatch): void {
  if (watch.abandoned) throw new AbandonedWork();
}

/**
 * The work's result, or a failure once the cloud has been silent for `ms`, so
 * a slow connection that keeps answering is waited for. Giving up marks the
 * watch abandoned and fails with `CloudUnconfirmed` once writes have been
 * sent, else with `CloudTimeout`. The work itself is not stopped: the failure's
 * `ended` settles when it has ended. Work that ends unable to reach the cloud
 * after writes were sent fails with `CloudUnconfirmed` too: they may have landed.
 */
export function withSilenceLimit<T>(work: (watch: CloudWatch) => Promise<T>, ms: number = cloudTimeoutMs): Promise<T> {
  let abandoned = false;
  let sent = false;
  let finished = false;
  let latestAttempt = 0;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let giveUp!: (failure: CloudTimeout) => void;
  const givenUp = new Promise<never>((_, reject) => (giveUp = reject));

  const countSilence = () => {
    if (finished || abandoned) return;
    clearTimeout(timer);
    timer = setTimeout(expire, ms);
  };
  const watchOf = (attempt: number): CloudWatch => ({
    get abandoned() {
      return abandoned;
    },
    async answer(request) {
      const value = await request;
      if (attempt === latestAttempt) countSilence();
      return value;
    },
    attempt: () => watchOf(++latestAttempt),
    sent() {
      sent = true;
    },
  });

  countSilence();
  // A failure thrown at once is a rejection like any other, so the timer still ends.
  const running = (async () => work(watchOf(latestAttempt)))().catch((failure: unknown) => {
    throw sent && isUnreachable(failure) ? new CloudUnconfirmed(Promise.resolve()) : failure;
  });
  const ended = running.then(
    () => undefined,
    () => undefined,
  );
  function expire() {
    abandoned = true;
    giveUp(sent ? new CloudUnconfirmed(ended) : new CloudTimeout(ended));
  }
  return Promise.race([running, givenUp]).finally(() => {
    finished = true;
    clearTimeout(timer);
  });
}
