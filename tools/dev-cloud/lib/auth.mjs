import { existsSync, mkdirSync, readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { freePort } from './freePort.mjs';
import { loopbackHost } from './settings.mjs';

const firebaseCli = fileURLToPath(new URL('../node_modules/firebase-tools/lib/bin/firebase.js', import.meta.url));
const metadataName = 'firebase-export-metadata.json';
const owner = { Authorization: 'Bearer owner' };
// A stop waits this long for the export it asked for before it gives up loudly.
const exportTimeoutMs = 120_000;

export function checkAuthEmulator() {
  if (!existsSync(firebaseCli)) {
    throw new Error('firebase-tools is not installed: run `npm ci` in tools/dev-cloud.');
  }
}

function configPath(stateDir) {
  return join(stateDir, 'auth', 'firebase.json');
}

function dataDir(stateDir) {
  return join(stateDir, 'auth-data');
}

/**
 * The Auth emulator of firebase-tools. Its hub and logging ports are picked free,
 * and its temporary files (the hub's locator) stay inside the state directory so
 * that two sets of services for the same demo project never meet. Kept data is
 * loaded and saved by `importAuth` and `exportAuth`, not by the emulator's own
 * start and exit: its answer to HTTP comes before its import is done, and its
 * export on exit races whoever stops it.
 */
export async function authService(stateDir, port, projectId) {
  const dir = join(stateDir, 'auth');
  const tmp = join(dir, 'tmp');
  mkdirSync(tmp, { recursive: true });
  writeFileSync(
    configPath(stateDir),
    JSON.stringify({
      emulators: {
        auth: { host: loopbackHost, port },
        hub: { host: loopbackHost, port: await freePort() },
        logging: { host: loopbackHost, port: await freePort() },
        ui: { enabled: false },
      },
    }),
  );
  return {
    name: 'auth',
    command: process.execPath,
    args: [firebaseCli, 'emulators:start', '--only', 'auth', '--project', projectId, '--config', configPath(stateDir)],
    cwd: dir,
    // Offline: no update check and no message-of-the-day fetch (skipped under CI).
    env: { TMPDIR: tmp, NO_UPDATE_NOTIFIER: '1', CI: 'true', FORCE_COLOR: '0' },
  };
}

async function send(url, init) {
  const response = await fetch(url, init);
  const text = await response.text();
  if (!response.ok) throw new Error(`${init?.method ?? 'GET'} ${url}: ${response.status} ${text}`);
  return text;
}

/**
 * Loads the saved accounts and sign-in settings into a running emulator with the
 * same requests firebase-tools' own import makes; resolves once they are in.
 */
export async function importAuth(stateDir, origin, projectId) {
  const metadataFile = join(dataDir(stateDir), metadataName);
  if (!existsSync(metadataFile)) return;
  const { auth } = JSON.parse(readFileSync(metadataFile, 'utf8'));
  if (!auth) return;
  const exported = join(dataDir(stateDir), auth.path);
  const body = (name) => readFileSync(join(exported, name), 'utf8');
  const headers = { ...owner, 'Content-Type': 'application/json' };
  if (existsSync(join(exported, 'config.json'))) {
    await send(`${origin}/emulator/v1/projects/${projectId}/config`, { method: 'PATCH', headers, body: body('config.json') });
  }
  // The demo project has no tenants: all its accounts are in accounts.json.
  const accounts = existsSync(join(exported, 'accounts.json')) ? JSON.parse(body('accounts.json')) : {};
  if (accounts.users?.length) {
    await send(`${origin}/identitytoolkit.googleapis.com/v1/projects/${projectId}/accounts:batchCreate`, {
      method: 'POST',
      headers,
      body: JSON.stringify(accounts),
    });
  }
}

/**
 * Asks the emulator hub for an export of the accounts (what `firebase
 * emulators:export` does) and resolves once it is complete on disk; the
 * previous copy is replaced only then.
 */
export async function exportAuth(stateDir) {
  const { hub } = JSON.parse(readFileSync(configPath(stateDir), 'utf8')).emulators;
  const fresh = `${dataDir(stateDir)}.new`;
  rmSync(fresh, { recursive: true, force: true });
  await send(`http://${hub.host}:${hub.port}/_admin/export`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ path: fresh, initiatedBy: 'exit', targets: ['auth'] }),
    signal: AbortSignal.timeout(exportTimeoutMs),
  });
  if (!existsSync(join(fresh, metadataName))) throw new Error(`the export into ${fresh} left no ${metadataName}`);
  rmSync(dataDir(stateDir), { recursive: true, force: true });
  renameSync(fresh, dataDir(stateDir));
}
