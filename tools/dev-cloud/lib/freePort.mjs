import { createServer } from 'node:net';
import { loopbackHost } from './settings.mjs';

/** A port on the loopback address that nothing listens on right now. */
export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, loopbackHost, () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}
