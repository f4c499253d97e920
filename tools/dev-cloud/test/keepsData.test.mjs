// `start` and `stop` as the run command uses them: the demo project's accounts,
// documents and assistant connections outlive a restart, and a stop that could
// not save them says so. The tests run in order on one state directory.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { freePort } from '../lib/freePort.mjs';
import { demoProjectId } from '../lib/settings.mjs';

const run = promisify(execFile);
const tool = (name) => fileURLToPath(new URL(`../${name}`, import.meta.url));
const stateDir = mkdtempSync(join(tmpdir(), 'kinetta-dev-cloud-keep-'));
const ports = { auth: await freePort(), firestore: await freePort(), connector: await freePort() };
const env = {
  ...process.env,
  KNT_AUTH_EMULATOR_PORT: String(ports.auth),
  KNT_FIRESTORE_EMULATOR_PORT: String(ports.firestore),
  KNT_CONNECTOR_PORT: String(ports.connector),
};
const projectId = demoProjectId();
const auth = `http://127.0.0.1:${ports.auth}/identitytoolkit.googleapis.com/v1`;
const documents = `http://127.0.0.1:${ports.firestore}/v1/projects/${projectId}/databases/(default)/documents`;
const connector = `http://127.0.0.1:${ports.connector}`;

async function call(url, { method = 'GET', token, body } = {}) {
  const headers = {};
  if (token) headers.Authorization = `Bearer ${token}`;
  if (body !== undefined) headers['Content-Type'] = 'application/json';
  const response = await fetch(url, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
  const answer = await response.json();
  assert.ok(response.ok, `${method} ${url}: ${response.status} ${JSON.stringify(answer)}`);
  return answer;
}

const account = { email: 'keeps@example.com', password: 'correct horse battery', returnSecureToken: true };
const signIn = (who) => fetch(`${auth}/accounts:signInWithPassword?key=local`, {
  method: 'POST',
  headers: { 'Content-Type': 'application/json' },
  body: JSON.stringify(who),
});

after(async () => {
  await run(tool('stop'), [stateDir], { env });
  rmSync(stateDir, { recursive: true, force: true });
});

test('a restart keeps accounts, documents and connections', async () => {
  await run(tool('start'), [stateDir], { env });
  const created = await call(`${auth}/accounts:signUp?key=local`, { method: 'POST', body: account });
  const pointer = `${documents}/people/${created.localId}/settings/current`;
  await call(pointer, { method: 'PATCH', token: created.idToken, body: { fields: { dayId: { stringValue: 'day-1' } } } });
  const { id } = await call(`${connector}/emulator/v1/requests`, {
    method: 'POST',
    body: { clientName: 'Claude', scopes: ['read'], redirectUri: 'https://assistant.example/back' },
  });
  await call(`${connector}/api/mcp/consent/${id}`, { method: 'POST', token: created.idToken, body: { allow: true, scopes: ['read'] } });

  await run(tool('stop'), [stateDir], { env });
  await run(tool('start'), [stateDir], { env });

  const signedIn = await call(`${auth}/accounts:signInWithPassword?key=local`, { method: 'POST', body: account });
  assert.equal(signedIn.localId, created.localId);
  const stored = await call(pointer, { token: signedIn.idToken });
  assert.deepEqual(stored.fields, { dayId: { stringValue: 'day-1' } });
  const connections = await call(`${connector}/api/mcp/connections`, { token: signedIn.idToken });
  assert.deepEqual(connections.map((c) => [c.clientName, c.revoked]), [['Claude', false]]);
});

test('a stop whose export fails says so, stops the services and keeps the last saved copy', async () => {
  const later = { ...account, email: 'later@example.com' };
  await call(`${auth}/accounts:signUp?key=local`, { method: 'POST', body: later });
  // The emulator exports through a temporary folder in its working folder: with
  // that folder gone (only its settings put back) the export fails.
  const authDir = join(stateDir, 'auth');
  const settings = readFileSync(join(authDir, 'firebase.json'));
  rmSync(authDir, { recursive: true, force: true });
  mkdirSync(authDir);
  writeFileSync(join(authDir, 'firebase.json'), settings);

  const stopped = await run(tool('stop'), [stateDir], { env }).then(
    () => assert.fail('stop succeeded without saving the accounts'),
    (error) => error,
  );
  assert.equal(stopped.code, 1);
  assert.match(stopped.stderr, /THE DATA WAS NOT SAVED: the export failed \(auth: /);
  await assert.rejects(fetch(`${connector}/`), 'the services are stopped all the same');

  await run(tool('start'), [stateDir], { env });
  assert.equal((await signIn(account)).status, 200);
  const missing = await (await signIn(later)).json();
  assert.equal(missing.error.message, 'EMAIL_NOT_FOUND');
});
