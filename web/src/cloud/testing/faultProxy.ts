import { createServer, request, type IncomingMessage, type ServerResponse } from 'node:http';
import type { AddressInfo, Socket } from 'node:net';

/**
 * How the proxy treats the requests it is given:
 * - pass: carried to the service and answered;
 * - refuse: the connection is dropped at once, nothing reaches the service;
 * - hold: nothing reaches the service and no answer comes;
 * - loseAnswer: carried to the service, which acts on it, but the connection
 *   is cut before its answer gets back;
 * - stall: held until `release`, then carried to the service and answered, as
 *   over a connection that went silent and came back;
 * - stallAnswer: carried to the service at once, its answer held until `release`;
 * - late: carried to the service at once, its answer held back for `lateMs`.
 */
export type Fault = 'pass' | 'refuse' | 'hold' | 'loseAnswer' | 'stall' | 'stallAnswer' | 'late';

export interface FaultProxyOptions {
  /** How long a late answer is held back. */
  lateMs?: number;
}

export interface FaultProxy {
  port: number;
  /** Treats every request from now on this way. */
  set(fault: Fault): void;
  /**
   * Treats the next request whose path contains `pathPart` this way, then
   * passes again, or from then on treats every request as `then` says.
   */
  once(fault: Fault, pathPart: string, then?: Fault): void;
  /** How many requests whose path contains `pathPart` have come in. */
  count(pathPart: string): number;
  /** How many stalled requests or answers wait for `release`. */
  stalled(): number;
  /** Lets every stalled request and answer go on, in the order they came. */
  release(): void;
  close(): Promise<void>;
}

/** A small HTTP proxy in front of a local service, that fails on request. */
export async function startFaultProxy(targetPort: number, { lateMs = 1000 }: FaultProxyOptions = {}): Promise<FaultProxy> {
  let fault: Fault = 'pass';
  let stalled: Array<() => void> = [];
  let next: { fault: Fault; pathPart: string; then?: Fault } | null = null;
  const paths: string[] = [];
  const sockets = new Set<Socket>();

  const faultFor = (path: string): Fault => {
    if (next && path.includes(next.pathPart)) {
      const chosen = next.fault;
      if (next.then) fault = next.then;
      next = null;
      return chosen;
    }
    return fault;
  };

  const forward = (incoming: IncomingMessage, answer: (upstream: IncomingMessage, body: Buffer) => void) => {
    const outgoing = request(
      { host: '127.0.0.1', port: targetPort, method: incoming.method, path: incoming.url, headers: incoming.headers },
      (upstream) => {
        const parts: Buffer[] = [];
        upstream.on('data', (part: Buffer) => parts.push(part));
        upstream.on('end', () => answer(upstream, Buffer.concat(parts)));
      },
    );
    outgoing.on('error', () => incoming.socket.destroy());
    incoming.pipe(outgoing);
  };

  const passBack = (response: ServerResponse) => (upstream: IncomingMessage, body: Buffer) => {
    response.writeHead(upstream.statusCode ?? 502, upstream.headers);
    response.end(body);
  };

  const server = createServer((incoming: IncomingMessage, response: ServerResponse) => {
    const path = incoming.url ?? '';
    paths.push(path);
    switch (faultFor(path)) {
      case 'refuse':
        incoming.socket.destroy();
        return;
      case 'hold':
        return;
      case 'loseAnswer':
        forward(incoming, () => incoming.socket.destroy());
        return;
      case 'stall':
        stalled.push(() => forward(incoming, passBack(response)));
        return;
      case 'stallAnswer':
        forward(incoming, (upstream, body) => stalled.push(() => passBack(response)(upstream, body)));
        return;
      case 'late':
        forward(incoming, (upstream, body) => setTimeout(() => passBack(response)(upstream, body), lateMs));
        return;
      case 'pass':
        forward(incoming, passBack(response));
    }
  });
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  await new Promise<void>((ready) => server.listen(0, '127.0.0.1', ready));

  return {
    port: (server.address() as AddressInfo).port,
    set(chosen) {
      fault = chosen;
    },
    once(chosen, pathPart, then) {
      next = { fault: chosen, pathPart, then };
    },
    count: (pathPart) => paths.filter((path) => path.includes(pathPart)).length,
    stalled: () => stalled.length,
    release() {
      const waiting = stalled;
      stalled = [];
      for (const carry of waiting) carry();
    },
    close() {
      for (const socket of sockets) socket.destroy();
      return new Promise<void>((done) => server.close(() => done()));
    },
  };
}
