import type { BrowserContext } from 'playwright-core';
import appConfig from '../../../app.config.json' with { type: 'json' };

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
 * configured ports are carried over to them.
 */
export async function routeCloud(context: BrowserContext, cloud: DevCloud): Promise<void> {
  const { host, authPort, firestorePort, connectorPort } = appConfig.cloud.emulators;
  const moved = new Map<string, number>([
    [`${host}:${authPort}`, cloud.ports.auth],
    [`${host}:${firestorePort}`, cloud.ports.firestore],
    [`${host}:${connectorPort}`, cloud.ports.connector],
  ]);
  await context.route(
    (url) => moved.has(url.host),
    async (route) => {
      const url = new URL(route.request().url());
      url.port = String(moved.get(url.host));
      const response = await route.fetch({ url: url.toString() });
      await route.fulfill({ response });
    },
  );
}
