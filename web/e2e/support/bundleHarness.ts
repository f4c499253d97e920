import { build, type InlineConfig } from 'vite';

/** Builds one entry file of the page's code into a single module a test page can load. */
export async function bundleHarness(entry: string, config: Pick<InlineConfig, 'define' | 'resolve'>, name: string): Promise<string> {
  const output = await build({
    configFile: false,
    logLevel: 'silent',
    ...config,
    build: { write: false, minify: false, lib: { entry, formats: ['es'], fileName: 'harness' } },
  });
  for (const result of Array.isArray(output) ? output : [output]) {
    if (!('output' in result)) continue;
    const chunk = result.output.find((item) => item.type === 'chunk' && item.isEntry);
    if (chunk && chunk.type === 'chunk') return chunk.code;
  }
  throw new Error(`The ${name} harness did not build`);
}
