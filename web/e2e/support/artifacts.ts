import { mkdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const artifactsDir = resolve(
  process.env.KNT_ARTIFACTS ?? fileURLToPath(new URL('../../../artifacts', import.meta.url)),
);

/** Where a test's screenshot goes; the folder is made on first use. */
export function artifactPath(name: string): string {
  mkdirSync(artifactsDir, { recursive: true });
  return join(artifactsDir, name);
}
