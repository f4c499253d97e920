import type { BrowserContext } from 'playwright-core';
import appConfig from '../../../app.config.json' with { type: 'json' };
import { CloudFaults, type CloudService } from './cloudFaults';

export interface DevCloud {
  projectId: string;
  ports: { auth: number; firestore: number; connector: number };
  origins: { auth: string; firestore: string; connector: string };
  stop(): Promise<void>;
}

/** A private set of the local cloud services on free ports. */
export async function launchCloud(): Promise<DevCloud> {
  const launcher = new URL('../../../tools/dev-cloud/launch.mjs', import.meta.url).href;
  const { launchDevCloud } = (await import(/* @vite-ignore */ launcher)) as { launchDevCloud(): Promise<DevCloud> };
  return launchDevCloud();
}

/**
 * The built page talks to the emulator ports of the application configuration;
 * tests run their own services on free ports, so the browser's requests to the
 * configured ports are carried over to them, failing as `faults` says.
 */
export async function routeCloud(context: BrowserContext, cloud: DevCloud, faults: CloudFaults = new CloudFaults()): Promise<void> {
  const { host, authPort, firestorePort, connectorPort } = appConfig.cloud.emulators;
  const moved = new Map<string, [CloudService, number]>([
    [`${host}:${authPort}`, ['auth', cloud.ports.auth]],
    [`${host}:${firestorePort}`, ['firestore', cloud.ports.firestore]],
    [`${host}:${connectorPort}`, ['connector', cloud.ports.connector]],
  ]);
  await context.route(
    (url) => moved.has(url.host),
    async (route) => {
      const url = new URL(route.request().url());
      const [service, port] = moved.get(url.host)!;
      url.port = String(port);
      await faults.apply(route, service, url.toString());
    },
  );
}
