// Stands in for the desktop bridge in the browser test: the browser path must never reach it.
import type { HostChannel } from '../src/platform/hostChannel';

export type { HostChannel };

export function hostChannel(): Promise<HostChannel> {
  return Promise.reject(new Error('The browser path reached for the desktop host.'));
}

export function invokeHost<T>(): Promise<T> {
  return Promise.reject(new Error('The browser path reached for the desktop host.'));
}
