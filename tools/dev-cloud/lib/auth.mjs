import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { freePort } from './freePort.mjs';
import { loopbackHost } from './settings.mjs';

const firebaseCli = fileURLToPath(new URL('../node_modules/firebase-tools/lib/bin/firebase.js', import.meta.url));

export function checkAuthEmulator() {
  if (!existsSync(firebaseCli)) {
    throw new Error('firebase-tools is not installed: run `npm ci` in tools/dev-cloud.');
  }
}

/**
 * The Auth emulator of firebase-tools. Its hub and logging ports are picked free,
 * and its temporary files (the hub's locator) stay inside the state directory so
 * that two sets of services for the same demo project never meet.
 */
export async function authService(stateDir, port, projectId, { persist }) {
  const dir = join(stateDir, 'auth');
  const tmp = join(dir, 'tmp');
  mkdirSync(tmp, { recursive: true });
  const configFile = join(dir, 'firebase.json');
  writeFileSync(
    configFile,
    JSON.stringify({
      emulators: {
        auth: { host: loopbackHost, port },
        hub: { host: loopbackHost, port: await freePort() },
        logging: { host: loopbackHost, port: await freePort() },
        ui: { enabled: false },
      },
    }),
  );
  const args = [firebaseCli, 'emulators:start', '--only', 'auth', '--project', projectId, '--config', configFile];
  if (persist) {
    const data = join(stateDir, 'auth-data');
    if (existsSync(join(data, 'firebase-export-metadata.json'))) args.push('--import', data);
    args.push('--export-on-exit', data);
  }
  return {
    name: 'auth',
    command: process.execPath,
    args,
    cwd: dir,
    // Offline: no update check and no message-of-the-day fetch (skipped under CI).
    env: { TMPDIR: tmp, NO_UPDATE_NOTIFIER: '1', CI: 'true', FORCE_COLOR: '0' },
    // firebase-tools writes its export when interrupted.
    stopSignal: 'SIGINT',
  };
}
