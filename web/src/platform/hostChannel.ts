// The desktop bridge is a chunk of its own, loaded on first use and only when
// the host is present, so browsers and phones never fetch it.

import type { HostEvent } from './hostBridge';

export type { HostEvent };

export interface HostChannel {
  invoke<T>(cmd: string, args?: Record<string, unknown>): Promise<T>;
  listen<T>(event: string, handler: (e: HostEvent<T>) => void): Promise<() => void>;
}

let loading: Promise<HostChannel> | undefined;

/** The bridge chunk, loaded on first use; a failed load is tried again next time. */
export function hostChannel(): Promise<HostChannel> {
  loading ??= Promise.all([import('./invoke'), import('./event')]).then(
    ([core, event]) => ({ invoke: core.invoke, listen: event.listen }),
    (failure: unknown) => {
      loading = undefined;
      throw failure;
    },
  );
  return loading;
}

export async function invokeHost<T>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  return (await hostChannel()).invoke<T>(cmd, args);
}
