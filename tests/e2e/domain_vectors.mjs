// Bundles the page domain's vector runner as one classic script and evaluates
// it here in Node. Usage: node domain_vectors.mjs <out-dir>
// Writes <out-dir>/vectors.js (defines the global kntVectors) and
// <out-dir>/node-results.json (what runVectors() answers under Node).
import { createRequire } from 'node:module';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { runInThisContext } from 'node:vm';
import { fileURLToPath } from 'node:url';

const webDir = fileURLToPath(new URL('../../web/', import.meta.url));
const outDir = process.argv[2];
if (!outDir) {
  console.error('usage: node domain_vectors.mjs <out-dir>');
  process.exit(2);
}

const { build } = await import(createRequire(join(webDir, 'package.json')).resolve('vite'));
await build({
  configFile: false,
  root: webDir,
  logLevel: 'warn',
  build: {
    outDir,
    emptyOutDir: false,
    minify: false,
    lib: {
      entry: join(webDir, 'src/domain/vectors/runVectors.ts'),
      name: 'kntVectors',
      formats: ['iife'],
      fileName: () => 'vectors.js',
    },
  },
});

const bundle = readFileSync(join(outDir, 'vectors.js'), 'utf8');
runInThisContext(bundle);
writeFileSync(join(outDir, 'node-results.json'), JSON.stringify(globalThis.kntVectors.runVectors()));
