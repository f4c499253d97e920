import type { Page } from 'playwright-core';
import { afterAll, beforeAll } from 'vitest';
import type { CloudFaults } from './cloudFaults';
import type { FakeHostOptions } from './fakeHostBridge';
import { startPageSession, type PageSession } from './pageSession';

/**
 * One page session for the whole test file: started before its tests with a
 * page open, handed to `ready`, and closed after the tests.
 */
export function pageSessionForFile(
  ready: (session: PageSession, page: Page) => void | Promise<void>,
  host: FakeHostOptions = {},
  faults?: CloudFaults,
): void {
  let session: PageSession | undefined;
  beforeAll(async () => {
    session = await startPageSession(host, faults);
    const page = await session.browser.context.newPage();
    page.setDefaultTimeout(20_000);
    await ready(session, page);
  });
  afterAll(async () => {
    await session?.close();
  });
}
