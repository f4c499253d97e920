// Host events: the handler gets {event, id, payload} for every emission of
// the event until the returned function is called.

import { invoke } from './invoke';
import { hostBridge, type HostEvent } from './hostBridge';

export type { HostEvent } from './hostBridge';

export async function listen<T>(
  event: string,
  handler: (e: HostEvent<T>) => void,
): Promise<() => void> {
  const bridge = hostBridge();
  if (!bridge) throw new Error('The desktop host is not available.');
  const handlerId = bridge.transformCallback(handler);
  let id: number;
  try {
    id = await invoke<number>('plugin:event|listen', {
      event,
      target: { kind: 'Any' },
      handler: handlerId,
    });
  } catch (failure) {
    bridge.unregisterCallback(handlerId);
    throw failure;
  }
  return () => {
    bridge.hostEventRegistry.remove(event, id);
    bridge.unregisterCallback(handlerId);
    // Nobody waits for the host to forget the listener; the page already has.
    invoke('plugin:event|unlisten', { event, eventId: id }).catch(() => undefined);
  };
}
