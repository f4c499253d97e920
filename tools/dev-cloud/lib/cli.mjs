import { runningServices, startServices, stopServices } from './services.mjs';
import { configuredPorts, demoProjectId } from './settings.mjs';

const [command, stateDir] = process.argv.slice(2);

async function start() {
  const running = runningServices(stateDir);
  if (running.length === 3) {
    console.log(`The local cloud services already run for ${stateDir}.`);
    return;
  }
  if (running.length > 0) await stopServices(stateDir);
  const { origins } = await startServices({
    stateDir,
    ports: configuredPorts(),
    projectId: demoProjectId(),
    persist: true,
    detached: true,
  });
  console.log(`Auth emulator ${origins.auth}, Firestore emulator ${origins.firestore}, connector ${origins.connector}`);
}

async function stop() {
  await stopServices(stateDir);
  console.log(`The local cloud services of ${stateDir} are stopped.`);
}

if (!stateDir || !['start', 'stop'].includes(command)) {
  console.error('usage: tools/dev-cloud/start <state-dir> | tools/dev-cloud/stop <state-dir>');
  process.exit(2);
}
try {
  await (command === 'start' ? start() : stop());
} catch (error) {
  console.error(`dev-cloud ${command}: ${error.message}`);
  process.exit(1);
}
