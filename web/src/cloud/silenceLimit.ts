import { CloudTimeout, CloudUnconfirmed, cloudTimeoutMs } from './cloudFailure';

/** What an action's requests tell its silence limit, and what it tells them. */
export interface CloudWatch {
  /** True once the action has been given up: from then on it may write nothing. */
  readonly abandoned: boolean;
  /** The cloud answered: the silence is counted from now. */
  heard(): void;
  /** The request's own outcome; its answer counts as heard. */
  answer<T>(request: Promise<T>): Promise<T>;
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
 * `ended` settles when it has ended.
 */
export function withSilenceLimit<T>(work: (watch: CloudWatch) => Promise<T>, ms: number = cloudTimeoutMs): Promise<T> {
  let abandoned = false;
  let sent = false;
  let finished = false;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let giveUp!: (failure: CloudTimeout) => void;
  const givenUp = new Promise<never>((_, reject) => (giveUp = reject));

  const countSilence = () => {
    if (finished || abandoned) return;
    clearTimeout(timer);
    timer = setTimeout(expire, ms);
  };
  const watch: CloudWatch = {
    get abandoned() {
      return abandoned;
    },
    heard: countSilence,
    async answer(request) {
      try {
        return await request;
      } finally {
        countSilence();
      }
    },
    sent() {
      sent = true;
    },
  };

  countSilence();
  // A failure thrown at once is a rejection like any other, so the timer still ends.
  const running = (async () => work(watch))();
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
