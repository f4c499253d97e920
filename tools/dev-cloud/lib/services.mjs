import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { authService, checkAuthEmulator, exportAuth, importAuth } from './auth.mjs';
import { claimablePort } from './freePort.mjs';
import { connectorService } from './connector.mjs';
import { checkFirestoreEmulator, exportFirestore, firestoreService } from './firestore.mjs';
import { forgetPid, logPath, runningPid, spawnService, stopPid, tailOf, waitUntilReady } from './processes.mjs';
import { originsFor } from './settings.mjs';

const serviceNames = ['firestore', 'auth', 'connector'];

function recordPath(stateDir) {
  return join(stateDir, 'services.json');
}

/** The services of this state directory whose processes still run. */
export function runningServices(stateDir) {
  return serviceNames.filter((name) => runningPid(resolve(stateDir), name) !== null);
}

/**
 * Starts the document store, the identity service and the connector stand-in,
 * and resolves once all three answer. With `persist` the demo project's data is
 * read from and (at stop) written to the state directory.
 */
export async function startServices({ stateDir, ports, projectId, persist, detached }) {
  checkFirestoreEmulator();
  checkAuthEmulator();
  for (const name of serviceNames) await claimablePort(ports[name], `${name} service`);
  stateDir = resolve(stateDir);
  mkdirSync(stateDir, { recursive: true });
  const origins = originsFor(ports);
  writeFileSync(recordPath(stateDir), JSON.stringify({ ports, projectId, persist }, null, 2));

  const services = [
    firestoreService(stateDir, ports.firestore, projectId, { persist }),
    await authService(stateDir, ports.auth, projectId),
    connectorService(stateDir, ports.connector, origins.auth),
  ];
  try {
    await Promise.all(
      services.map((service) => {
        const child = spawnService(stateDir, service, { detached });
        const hasExited = () => child.exitCode !== null || child.signalCode !== null;
        return waitUntilReady(service.name, `${origins[service.name]}/`, hasExited).catch((error) => {
          throw new Error(`${error.message}\n--- ${logPath(stateDir, service.name)} ---\n${tailOf(logPath(stateDir, service.name))}`);
        });
      }),
    );
    if (persist) {
      await importAuth(stateDir, origins.auth, projectId).catch((error) => {
        throw new Error(`The saved accounts could not be loaded: ${error.message}`);
      });
    }
  } catch (error) {
    await stopServices(stateDir, { keepData: false });
    throw error;
  }
  return { ports, origins };
}

/**
 * Stops the services of a state directory. When the data is kept, each running
 * store is first asked for an export and waited for; a failed one leaves the
 * previous copy in place and makes this fail once everything is stopped.
 */
export async function stopServices(stateDir, { keepData = true } = {}) {
  stateDir = resolve(stateDir);
  if (!existsSync(recordPath(stateDir))) return;
  const { ports, projectId, persist } = JSON.parse(readFileSync(recordPath(stateDir), 'utf8'));
  const exports = {
    firestore: () => exportFirestore(stateDir, originsFor(ports).firestore, projectId),
    auth: () => exportAuth(stateDir),
  };
  const failures = [];
  if (keepData && persist) {
    await Promise.all(
      Object.entries(exports).map(async ([name, save]) => {
        if (runningPid(stateDir, name) === null) {
          console.warn(`dev-cloud: the ${name} service had already stopped; its last saved data is kept.`);
          return;
        }
        await save().catch((error) => failures.push(`${name}: ${error.message}`));
      }),
    );
  }
  await Promise.all(
    serviceNames.map(async (name) => {
      const pid = runningPid(stateDir, name);
      if (pid !== null) await stopPid(pid);
      forgetPid(stateDir, name);
    }),
  );
  if (failures.length > 0) {
    throw new Error(
      `THE DATA WAS NOT SAVED: the export failed (${failures.join('; ')}). ` +
        `The copy from the previous stop is still in ${stateDir}.`,
    );
  }
}
