// The document store's access rules (firestore.rules), which a real project
// must deploy as well: an account reaches its own records and nothing else, and
// a request without an account reaches nothing.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { launchDevCloud } from '../launch.mjs';

let cloud;
let documents;
const accounts = {};

async function signUp(email) {
  const response = await fetch(`${cloud.origins.auth}/identitytoolkit.googleapis.com/v1/accounts:signUp?key=local`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ email, password: 'correct horse battery', returnSecureToken: true }),
  });
  const answer = await response.json();
  assert.ok(response.ok, JSON.stringify(answer));
  return { uid: answer.localId, token: answer.idToken };
}

const fields = { fields: { name: { stringValue: 'Wall push-up' } } };
const intruding = { fields: { name: { stringValue: 'Intruder' } } };

/** One request to the document store as `who` (an account's name, or null for none); its HTTP status and answer. */
async function exchange(who, method, path, body) {
  const headers = {};
  if (who !== null) headers.Authorization = `Bearer ${accounts[who].token}`;
  if (body !== undefined) headers['Content-Type'] = 'application/json';
  const response = await fetch(`${documents}/${path}`, {
    method,
    headers,
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return { status: response.status, answer: await response.json() };
}

async function request(who, method, path, body) {
  return (await exchange(who, method, path, body)).status;
}

before(async () => {
  cloud = await launchDevCloud();
  documents = `${cloud.origins.firestore}/v1/projects/${cloud.projectId}/databases/(default)/documents`;
  accounts.ana = await signUp('ana@example.com');
  accounts.ben = await signUp('ben@example.com');
});

after(async () => {
  await cloud?.stop();
});

test('an account reads and writes its own records', async () => {
  const own = (path) => `people/${accounts.ana.uid}/${path}`;
  assert.equal(await request('ana', 'PATCH', own('exercises/push-up'), fields), 200);
  assert.equal(await request('ana', 'GET', own('exercises/push-up')), 200);
  assert.equal(await request('ana', 'GET', own('exercises')), 200);
  assert.equal(await request('ana', 'PATCH', own('settings/current'), fields), 200);
  assert.equal(await request('ana', 'DELETE', own('settings/current')), 200);
});

test('another account and a request without one are refused everything outside their own records', async () => {
  // Ana's records exist, so a refusal is the rules' and not a missing document's.
  const anas = (path) => `people/${accounts.ana.uid}/${path}`;
  assert.equal(await request('ana', 'PATCH', anas('exercises/squat'), fields), 200);
  const cases = [
    ['read a record', 'GET', anas('exercises/squat')],
    ['list a collection', 'GET', anas('exercises')],
    ['change a record', 'PATCH', anas('exercises/squat'), intruding],
    ['create a record', 'PATCH', anas('exercises/lunge'), intruding],
    ['delete a record', 'DELETE', anas('exercises/squat')],
    ['read the account document', 'GET', `people/${accounts.ana.uid}`],
    ['write outside people', 'PATCH', 'shared/notes', intruding],
    ['read outside people', 'GET', 'shared/notes'],
    ['list every person', 'GET', 'people'],
  ];
  for (const who of ['ben', null]) {
    for (const [what, method, path, body] of cases) {
      assert.equal(await request(who, method, path, body), 403, `${who ?? 'no account'}: ${what}`);
    }
  }
  assert.equal(await request('ana', 'PATCH', 'shared/notes', fields), 403, 'ana: write outside people');
  assert.equal(await request('ana', 'GET', 'people'), 403, 'ana: list every person');
  const kept = await exchange('ana', 'GET', anas('exercises/squat'));
  assert.deepEqual([kept.status, kept.answer.fields], [200, fields.fields], 'the refused requests changed nothing');
  assert.equal(await request('ana', 'GET', anas('exercises/lunge')), 404, 'nor created anything');
});
