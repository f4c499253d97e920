import { createServer } from 'node:net';
import { loopbackHost } from './settings.mjs';

function listenOnce(port) {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.unref();
    server.on('error', reject);
    server.listen(port, loopbackHost, () => {
      const { port: bound } = server.address();
      server.close(() => resolve(bound));
    });
  });
}

/** A port on the loopback address that nothing listens on right now. */
export function freePort() {
  return listenOnce(0);
}

/** Fails when another program already listens on the port, which would otherwise pass for our service. */
export async function claimablePort(port, service) {
  try {
    await listenOnce(port);
  } catch (error) {
    if (error.code !== 'EADDRINUSE') throw error;
    throw new Error(`Port ${port} for the ${service} is already in use by another program.`);
  }
}
