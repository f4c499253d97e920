import type { Route } from 'playwright-core';

/**
 * How the carried-over cloud requests are treated:
 * - pass: answered by the service;
 * - refuse: the connection is refused, nothing reaches the service;
 * - hold: nothing reaches the service and no answer comes;
 * - loseAnswer: the service acts on the request, but its answer is cut off.
 */
export type Fault = 'pass' | 'refuse' | 'hold' | 'loseAnswer';

export type CloudService = 'auth' | 'firestore' | 'connector';

/** Faults a test sets per service, or for the next request whose address holds a given part. */
export class CloudFaults {
  private readonly standing = new Map<CloudService, Fault>();
  private next: { fault: Fault; urlPart: string } | null = null;

  set(service: CloudService, fault: Fault): void {
    this.standing.set(service, fault);
  }

  once(fault: Fault, urlPart: string): void {
    this.next = { fault, urlPart };
  }

  faultFor(service: CloudService, url: string): Fault {
    if (this.next && url.includes(this.next.urlPart)) {
      const { fault } = this.next;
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
      case 'pass': {
        const response = await route.fetch({ url });
        await route.fulfill({ response });
      }
    }
  }
}
