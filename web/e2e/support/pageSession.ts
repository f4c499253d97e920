import type { BrowserContext } from 'playwright-core';
import { launchChromium, type BrowserSession } from './chromium';
import type { CloudFaults } from './cloudFaults';
import { launchCloud, routeCloud, type DevCloud } from './devCloud';
import { addFakeHost, type FakeHostOptions } from './fakeHostBridge';
import { serveDist, type PageServer } from './serveDist';

export interface PageSession {
  cloud: DevCloud;
  server: PageServer;
  browser: BrowserSession;
  /** Opens another browser on the same page and cloud, as a second device would. */
  secondBrowser(host?: FakeHostOptions): Promise<BrowserSession>;
  close(): Promise<void>;
}

async function prepare(context: BrowserContext, cloud: DevCloud, host: FakeHostOptions, faults?: CloudFaults): Promise<void> {
  await addFakeHost(context, host);
  await routeCloud(context, cloud, faults);
}

/**
 * The built page in Chromium, with the fake desktop host and private local
 * cloud services, reached through `faults` when given.
 */
export async function startPageSession(host: FakeHostOptions = {}, faults?: CloudFaults): Promise<PageSession> {
  const [cloud, server, browser] = await Promise.all([launchCloud(), serveDist(), launchChromium()]);
  await prepare(browser.context, cloud, host, faults);
  const extra: BrowserSession[] = [];
  return {
    cloud,
    server,
    browser,
    async secondBrowser(secondHost = {}) {
      const second = await launchChromium();
      extra.push(second);
      await prepare(second.context, cloud, secondHost);
      return second;
    },
    async close() {
      await Promise.all([browser, ...extra].map((session) => session.close()));
      await server.close();
      await cloud.stop();
    },
  };
}
