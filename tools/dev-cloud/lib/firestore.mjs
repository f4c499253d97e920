import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, renameSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { loopbackHost } from './settings.mjs';

const emulatorJar = '/usr/lib/google-cloud-sdk/platform/cloud-firestore-emulator/cloud-firestore-emulator.jar';
const rulesFile = fileURLToPath(new URL('../firestore.rules', import.meta.url));
const exportName = 'firestore_export';
// A stop waits this long for the export it asked for before it gives up loudly.
const exportTimeoutMs = 120_000;

/** Fails with a message that says what to install when the emulator cannot run here. */
export function checkFirestoreEmulator() {
  if (!existsSync(emulatorJar)) {
    throw new Error(
      `The Firestore emulator is missing (${emulatorJar}). It comes with the Debian package ` +
        'google-cloud-cli-firestore-emulator, which must be installed on this machine beforehand; ' +
        'it cannot be installed from the package registries this project reaches.',
    );
  }
  const java = spawnSync('java', ['-version'], { encoding: 'utf8' });
  if (java.error || java.status !== 0) {
    throw new Error('The Firestore emulator needs Java 17 or later: install the Debian package openjdk-17-jre-headless.');
  }
}

function dataDir(stateDir) {
  return join(stateDir, 'firestore-data');
}

function seedFile(stateDir) {
  return join(dataDir(stateDir), exportName, `${exportName}.overall_export_metadata`);
}

export function firestoreService(stateDir, port, projectId, { persist }) {
  const args = [
    '-Duser.language=en',
    // Marks the process as belonging to this state directory.
    `-Dkinetta.devcloud.state=${stateDir}`,
    '-cp',
    emulatorJar,
    'com.google.cloud.datastore.emulator.firestore.CloudFirestore',
    'start',
    `--host=${loopbackHost}`,
    `--port=${port}`,
    `--project_id=${projectId}`,
    `--rules=${rulesFile}`,
  ];
  if (persist && existsSync(seedFile(stateDir))) args.push(`--seed_from_export=${seedFile(stateDir)}`);
  return { name: 'firestore', command: 'java', args };
}

/** Writes the emulator's documents into the state directory, replacing the previous copy only once complete. */
export async function exportFirestore(stateDir, origin, projectId) {
  const fresh = `${dataDir(stateDir)}.new`;
  rmSync(fresh, { recursive: true, force: true });
  mkdirSync(fresh, { recursive: true });
  const response = await fetch(`${origin}/emulator/v1/projects/${projectId}:export`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({
      database: `projects/${projectId}/databases/(default)`,
      export_directory: fresh,
      export_name: exportName,
    }),
    signal: AbortSignal.timeout(exportTimeoutMs),
  });
  if (!response.ok) throw new Error(`Firestore export failed: ${response.status} ${await response.text()}`);
  rmSync(dataDir(stateDir), { recursive: true, force: true });
  renameSync(fresh, dataDir(stateDir));
}
