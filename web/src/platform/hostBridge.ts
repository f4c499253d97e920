// What the desktop host injects into the page before the page's own scripts
// run. Its presence means the page runs inside the desktop host.

export interface HostEvent<T> {
  event: string;
  id: number;
  payload: T;
}

export interface InvokeOptions {
  headers?: Record<string, string>;
}

export interface HostEventListener {
  target: { kind: string };
  handlerId: number;
}

export interface HostEventRegistry {
  add(event: string, id: number, listener: HostEventListener): void;
  /** Removes the listener and releases its handler callback. */
  remove(event: string, id: number): void;
  dispatch(emitted: { event: string; payload: unknown }, ids: number[]): void;
}

export interface HostBridge {
  invoke<T>(cmd: string, args?: unknown, options?: InvokeOptions): Promise<T>;
  transformCallback<T>(callback: (value: T) => void, once?: boolean): number;
  unregisterCallback(id: number): void;
  readonly hostEventRegistry: HostEventRegistry;
}

declare global {
  interface Window {
    readonly hostBridge?: HostBridge;
  }
}

/** The injected bridge, or undefined outside the desktop host. */
export function hostBridge(): HostBridge | undefined {
  return typeof window === 'undefined' ? undefined : window.hostBridge;
}
