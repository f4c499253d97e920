import { randomInt } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { loopbackHost } from './settings.mjs';

// Below the kernel's ephemeral range: a port there is never handed out to a
// port-0 bind or to an outgoing connection, which on a busy machine can take a
// free ephemeral port between our check and the service's own bind.
const lowestPort = 20_000;

function ephemeralRangeStart() {
  try {
    return Number(readFileSync('/proc/sys/net/ipv4/ip_local_port_range', 'utf8').trim().split(/\s+/)[0]);
  } catch {
    return NaN;
  }
}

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
export async function freePort() {
  const end = ephemeralRangeStart();
  if (!(end - lowestPort >= 1_000)) return listenOnce(0);
  for (let attempt = 0; attempt < 100; attempt++) {
    try {
      return await listenOnce(randomInt(lowestPort, end));
    } catch (error) {
      if (error.code !== 'EADDRINUSE') throw error;
    }
  }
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
