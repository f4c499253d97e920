import { createServer } from 'node:http';
import { ConnectorStore, scopeIds } from './store.mjs';

const maxBodyBytes = 64 * 1024;
const apiPrefix = '/api/mcp/';
const adminPrefix = '/emulator/v1/';

class HttpError extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}

function send(response, status, value) {
  response.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8' });
  response.end(JSON.stringify(value));
}

/** The page runs on its own origin and sends a bearer token, never cookies. */
function allowPage(request, response) {
  const origin = request.headers.origin;
  if (!origin) return;
  response.setHeader('Access-Control-Allow-Origin', origin);
  response.setHeader('Vary', 'Origin');
  response.setHeader('Access-Control-Allow-Headers', 'Authorization, Content-Type');
  response.setHeader('Access-Control-Allow-Methods', 'GET, POST, DELETE');
  response.setHeader('Access-Control-Max-Age', '600');
}

async function readJson(request) {
  if (!(request.headers['content-type'] ?? '').startsWith('application/json')) {
    throw new HttpError(415, 'Send the body as application/json.');
  }
  let size = 0;
  const chunks = [];
  for await (const chunk of request) {
    size += chunk.length;
    if (size > maxBodyBytes) throw new HttpError(413, 'The request body is too large.');
    chunks.push(chunk);
  }
  try {
    return JSON.parse(Buffer.concat(chunks).toString('utf8'));
  } catch {
    throw new HttpError(400, 'The request body is not JSON.');
  }
}

function isScopeList(value) {
  return Array.isArray(value) && value.every((scope) => typeof scope === 'string');
}

function isAppAddress(value) {
  try {
    return ['http:', 'https:'].includes(new URL(value).protocol);
  } catch {
    return false;
  }
}

/** Checks the bearer token with the Auth emulator and answers the account's uid. */
async function signedInUid(request, authOrigin) {
  const header = request.headers.authorization ?? '';
  const match = /^Bearer (\S+)$/.exec(header);
  if (!match) throw new HttpError(401, 'Sign in to connect your assistant.');
  const lookup = await fetch(`${authOrigin}/identitytoolkit.googleapis.com/v1/accounts:lookup?key=local`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ idToken: match[1] }),
  });
  const answer = await lookup.json().catch(() => ({}));
  const uid = answer.users?.[0]?.localId;
  if (!lookup.ok || typeof uid !== 'string') throw new HttpError(401, 'Your sign-in has expired. Sign in again.');
  return uid;
}

async function serveApi(request, response, path, store, authOrigin) {
  const uid = await signedInUid(request, authOrigin);
  if (path === 'connections' && request.method === 'GET') {
    return send(response, 200, store.connectionsOf(uid));
  }
  if (path.startsWith('connections/') && request.method === 'DELETE') {
    if (!store.revoke(uid, decodeURIComponent(path.slice('connections/'.length)))) throw new HttpError(404, 'That connection no longer exists.');
    return send(response, 200, { revoked: true });
  }
  if (path.startsWith('consent/')) {
    const id = decodeURIComponent(path.slice('consent/'.length));
    const pending = store.request(id);
    if (!pending) throw new HttpError(404, 'This connection request has expired. Start again in your AI assistant.');
    if (request.method === 'GET') {
      return send(response, 200, { clientName: pending.clientName, scopes: pending.scopes, redirectUri: pending.redirectUri });
    }
    if (request.method === 'POST') {
      const body = await readJson(request);
      if (typeof body?.allow !== 'boolean' || !isScopeList(body.scopes)) {
        throw new HttpError(400, 'Send allow (true or false) and a list of scopes.');
      }
      return send(response, 200, { redirect: store.answer(uid, id, body.allow, body.scopes) });
    }
  }
  throw new HttpError(404, 'Not found.');
}

/** Lets development and tests make the records that an assistant would bring about. */
async function serveAdmin(request, response, path, store) {
  if (request.method !== 'POST') throw new HttpError(404, 'Not found.');
  const body = await readJson(request);
  const scopes = body?.scopes;
  if (typeof body?.clientName !== 'string' || !isScopeList(scopes) || !scopes.every((s) => scopeIds.includes(s))) {
    throw new HttpError(400, `Send a clientName and scopes from: ${scopeIds.join(', ')}.`);
  }
  if (path === 'requests') {
    if (!isAppAddress(body.redirectUri)) throw new HttpError(400, 'Send redirectUri as an absolute http(s) address.');
    return send(response, 201, { id: store.addRequest(body) });
  }
  if (path === 'connections') {
    if (typeof body.uid !== 'string' || !Number.isFinite(body.expiresAt)) {
      throw new HttpError(400, 'Send the account uid and expiresAt in seconds.');
    }
    return send(response, 201, store.addConnection(body.uid, { ...body, revoked: body.revoked === true }));
  }
  throw new HttpError(404, 'Not found.');
}

/** A local stand-in for the connector service's page-facing wire. */
export function createConnectorServer({ authOrigin, stateFile }) {
  const store = new ConnectorStore(stateFile);
  return createServer(async (request, response) => {
    const path = new URL(request.url, 'http://stand-in').pathname;
    try {
      if (path === '/') return send(response, 200, { connectorStandIn: { ready: true } });
      if (path.startsWith(apiPrefix)) {
        allowPage(request, response);
        if (request.method === 'OPTIONS') {
          response.writeHead(204);
          return response.end();
        }
        return await serveApi(request, response, path.slice(apiPrefix.length), store, authOrigin);
      }
      if (path.startsWith(adminPrefix)) return await serveAdmin(request, response, path.slice(adminPrefix.length), store);
      throw new HttpError(404, 'Not found.');
    } catch (error) {
      if (response.headersSent) return response.destroy();
      if (error instanceof HttpError) return send(response, error.status, { error: error.message });
      if (error instanceof URIError) return send(response, 400, { error: 'The request id is not a valid address part.' });
      send(response, 500, { error: `The local connector failed: ${error.message}` });
    }
  });
}
