import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { freePort } from './lib/freePort.mjs';
import { runningPid } from './lib/processes.mjs';
import { startServices, stopServices } from './lib/services.mjs';
import { demoProjectId } from './lib/settings.mjs';

/**
 * Starts a private set of local cloud services on free ports with a temporary
 * state directory, for tests. Nothing is kept: `stop()` ends the services and
 * removes the directory.
 *
 * @returns {Promise<{ projectId: string,
 *   ports: { auth: number, firestore: number, connector: number },
 *   origins: { auth: string, firestore: string, connector: string },
 *   stop: () => Promise<void> }>}
 */
export async function launchDevCloud({ projectId = demoProjectId() } = {}) {
  const stateDir = mkdtempSync(join(tmpdir(), 'kinetta-dev-cloud-'));
  const ports = { auth: await freePort(), firestore: await freePort(), connector: await freePort() };

  // Should the test process end without calling stop(), its services end too.
  const killOnExit = () => {
    for (const name of ['firestore', 'auth', 'connector']) {
      const pid = runningPid(stateDir, name);
      if (pid !== null) process.kill(pid, 'SIGKILL');
    }
  };
  process.on('exit', killOnExit);

  let stopped = false;
  const stop = async () => {
    if (stopped) return;
    stopped = true;
    process.off('exit', killOnExit);
    await stopServices(stateDir, { keepData: false });
    rmSync(stateDir, { recursive: true, force: true });
  };

  try {
    const { origins } = await startServices({ stateDir, ports, projectId, persist: false, detached: false });
    return { projectId, ports, origins, stop };
  } catch (error) {
    await stop();
    throw error;
  }
}
