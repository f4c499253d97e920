import { randomUUID } from 'node:crypto';
import { existsSync, readFileSync, renameSync, writeFileSync } from 'node:fs';

const connectionLifetimeSeconds = 30 * 24 * 60 * 60;
export const scopeIds = ['read', 'activities:write', 'moves:write'];

/**
 * The stand-in's records: pending connection requests and each account's
 * connections. Kept in one JSON file so that they survive a restart.
 */
export class ConnectorStore {
  constructor(file) {
    this.file = file;
    this.state = { requests: {}, connections: {} };
    if (file && existsSync(file)) this.state = { ...this.state, ...JSON.parse(readFileSync(file, 'utf8')) };
  }

  persist() {
    if (!this.file) return;
    writeFileSync(`${this.file}.new`, JSON.stringify(this.state, null, 2));
    renameSync(`${this.file}.new`, this.file);
  }

  connectionsOf(uid) {
    return this.state.connections[uid] ?? [];
  }

  addConnection(uid, { clientName, scopes, expiresAt, revoked = false }) {
    const connection = { id: randomUUID(), clientName, scopes, expiresAt, revoked };
    this.state.connections[uid] = [...this.connectionsOf(uid), connection];
    this.persist();
    return connection;
  }

  /** Marks the account's connection revoked; false when it has no such connection. */
  revoke(uid, id) {
    const connections = this.connectionsOf(uid);
    if (!connections.some((connection) => connection.id === id)) return false;
    this.state.connections[uid] = connections.map((connection) =>
      connection.id === id ? { ...connection, revoked: true } : connection,
    );
    this.persist();
    return true;
  }

  addRequest({ clientName, scopes, redirectUri }) {
    const id = randomUUID();
    this.state.requests[id] = { clientName, scopes, redirectUri };
    this.persist();
    return id;
  }

  request(id) {
    return Object.hasOwn(this.state.requests, id) ? this.state.requests[id] : null;
  }

  /**
   * Answers a request once: an approval becomes a connection holding the granted
   * scopes that were asked for; either answer sends the browser back to the app.
   */
  answer(uid, id, allow, scopes) {
    const request = this.request(id);
    if (!request) return null;
    delete this.state.requests[id];
    const redirect = new URL(request.redirectUri);
    if (allow) {
      const granted = request.scopes.filter((scope) => scopes.includes(scope) || scope === 'read');
      this.addConnection(uid, {
        clientName: request.clientName,
        scopes: granted.includes('read') ? granted : ['read', ...granted],
        expiresAt: Math.floor(Date.now() / 1000) + connectionLifetimeSeconds,
      });
      redirect.searchParams.set('code', randomUUID());
    } else {
      redirect.searchParams.set('error', 'access_denied');
    }
    this.persist();
    return redirect.href;
  }
}
