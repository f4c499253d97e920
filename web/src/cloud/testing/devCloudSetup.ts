import type { TestProject } from 'vitest/node';
import { launchDevCloud, type DevCloud } from '../../../../tools/dev-cloud/launch.mjs';

declare module 'vitest' {
  export interface ProvidedContext {
    devCloud: Pick<DevCloud, 'projectId' | 'ports' | 'origins'>;
  }
}

// One private set of local cloud services for the whole run.
export default async function setup(project: TestProject): Promise<() => Promise<void>> {
  const cloud = await launchDevCloud();
  project.provide('devCloud', { projectId: cloud.projectId, ports: cloud.ports, origins: cloud.origins });
  return () => cloud.stop();
}
