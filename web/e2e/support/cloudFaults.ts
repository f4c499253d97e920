import type { Route } from 'playwright-core';

/**
 * How the carried-over cloud requests are treated:
 * - pass: answered by the service;
 * - refuse: the connection is refused, nothing reaches the service;
 * - hold: nothing reaches the service and no answer comes;
 * - loseAnswer: the service acts on the request, but its answer is cut off;
 * - stall: held until `release`, then answered by the service;
 * - late: answered by the service after the wait set by `answerLate`, one
 *   late request after another.
 */
export type Fault = 'pass' | 'refuse' | 'hold' | 'loseAnswer' | 'stall' | 'late';

export type CloudService = 'auth' | 'firestore' | 'connector';

/** Faults a test sets per service, or for the next request whose address holds a given part. */
export class CloudFaults {
  private readonly standing = new Map<CloudService, Fault>();
  private next: { fault: Fault; urlPart: string; then?: Fault } | null = null;
  private readonly answered: string[] = [];
  private stalled: Array<() => void> = [];
  private lateWait: () => Promise<void> = async () => undefined;
  private lateTurn: Promise<void> = Promise.resolve();

  set(service: CloudService, fault: Fault): void {
    this.standing.set(service, fault);
  }

  /** Treats the next request whose address holds `urlPart` this way; from then on its service as `then` says, when given. */
  once(fault: Fault, urlPart: string, then?: Fault): void {
    this.next = { fault, urlPart, then };
  }

  /** How many requests whose address holds `urlPart` the service has answered to the page. */
  answeredCount(urlPart: string): number {
    return this.answered.filter((url) => url.includes(urlPart)).length;
  }

  /** What each late request waits for before it is answered, as a jump of the page's clock. */
  answerLate(wait: () => Promise<void>): void {
    this.lateWait = wait;
  }

  /** How many stalled requests wait for `release`. */
  stalledCount(): number {
    return this.stalled.length;
  }

  /** Lets every stalled request go on to the service. */
  release(): void {
    const waiting = this.stalled;
    this.stalled = [];
    for (const carry of waiting) carry();
  }

  faultFor(service: CloudService, url: string): Fault {
    if (this.next && url.includes(this.next.urlPart)) {
      const { fault, then } = this.next;
      if (then) this.standing.set(service, then);
      this.next = null;
      return fault;
    }
    return this.standing.get(service) ?? 'pass';
  }

  /** Treats one routed request as the fault says; `url` is where the service really is. */
  async apply(route: Route, service: CloudService, url: string): Promise<void> {
    switch (this.faultFor(service, route.request().url())) {
      case 'refuse':
        await route.abort('connectionrefused');
        return;
      case 'hold':
        // Left unanswered; the browser's close ends it.
        return;
      case 'loseAnswer':
        await route.fetch({ url });
        await route.abort('connectionreset');
        return;
      case 'stall':
        await new Promise<void>((carry) => this.stalled.push(carry));
        await this.pass(route, url);
        return;
      case 'late': {
        const turn = this.lateTurn.then(async () => {
          await this.lateWait();
          await this.pass(route, url);
        });
        this.lateTurn = turn.catch(() => undefined);
        await turn;
        return;
      }
      case 'pass':
        await this.pass(route, url);
    }
  }

  private async pass(route: Route, url: string): Promise<void> {
    const response = await route.fetch({ url });
    await route.fulfill({ response });
    this.answered.push(route.request().url());
  }
}
