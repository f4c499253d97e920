// Page commands of the desktop host: one JSON answer, or a rejection with an
// Error whose message is the host's text.

import { hostBridge, type InvokeOptions } from './hostBridge';

export type { InvokeOptions } from './hostBridge';

export function invoke<T>(
  cmd: string,
  args: Record<string, unknown> = {},
  options?: InvokeOptions,
): Promise<T> {
  const bridge = hostBridge();
  if (!bridge) return Promise.reject(new Error('The desktop host is not available.'));
  return bridge.invoke<T>(cmd, args, options);
}
