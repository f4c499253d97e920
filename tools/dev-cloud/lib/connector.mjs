import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const entry = fileURLToPath(new URL('../connector/main.mjs', import.meta.url));

export function connectorService(stateDir, port, authOrigin) {
  return {
    name: 'connector',
    command: process.execPath,
    args: [entry, '--port', String(port), '--auth-origin', authOrigin, '--state-file', join(stateDir, 'connector.json')],
  };
}
