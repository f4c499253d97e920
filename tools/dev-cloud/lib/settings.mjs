import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const configPath = fileURLToPath(new URL('../../../app.config.json', import.meta.url));

export const loopbackHost = '127.0.0.1';

/** The cloud section of the application configuration. */
export function cloudConfig() {
  return JSON.parse(readFileSync(configPath, 'utf8')).cloud;
}

function portFromEnv(name, fallback) {
  const text = process.env[name];
  if (text === undefined || text === '') return fallback;
  const port = Number(text);
  if (!Number.isInteger(port) || port < 1 || port > 65535) {
    throw new Error(`${name} must be a port number from 1 to 65535, not "${text}".`);
  }
  return port;
}

/** Ports for `start`: the configured ones, each overridable from the environment. */
export function configuredPorts() {
  const emulators = cloudConfig().emulators;
  return {
    auth: portFromEnv('KNT_AUTH_EMULATOR_PORT', emulators.authPort),
    firestore: portFromEnv('KNT_FIRESTORE_EMULATOR_PORT', emulators.firestorePort),
    connector: portFromEnv('KNT_CONNECTOR_PORT', emulators.connectorPort),
  };
}

/** The emulators serve only demo projects, which never reach a real cloud project. */
export function demoProjectId() {
  const projectId = process.env.KNT_CLOUD_PROJECT_ID || cloudConfig().projectId;
  if (!projectId.startsWith('demo-')) {
    throw new Error(`The local services run only a demo project (an id starting with "demo-"), not "${projectId}".`);
  }
  return projectId;
}

export function originsFor(ports) {
  return {
    auth: `http://${loopbackHost}:${ports.auth}`,
    firestore: `http://${loopbackHost}:${ports.firestore}`,
    connector: `http://${loopbackHost}:${ports.connector}`,
  };
}
