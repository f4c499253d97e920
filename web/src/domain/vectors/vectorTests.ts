import { expect, it } from 'vitest';
import { runVectors, type VectorSuite } from './runVectors';

/** One test per vector of a suite, named after the behaviour it pins. */
export function itPassesVectors(suite: VectorSuite): void {
  const results = runVectors([suite]);
  it.each(results.map((r) => [r.name, r] as const))('%s', (_name, r) => {
    expect(r.actual).toEqual(r.expected);
    expect(r.pass).toBe(true);
  });
}
