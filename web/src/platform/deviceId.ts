// This installation's id; it marks the device that plans a day's reminders.
export const deviceIdStorageKey = 'knt-device';

function pageStorage(): Storage | undefined {
  try {
    return globalThis.localStorage;
  } catch {
    return undefined;
  }
}

/** Reads the stored id (any stored text, even empty), or makes one, and writes it back. */
export function loadDeviceId(storage: Storage | undefined = pageStorage()): string {
  let id: string | null = null;
  try {
    id = storage?.getItem(deviceIdStorageKey) ?? null;
  } catch {
    id = null;
  }
  id ??= crypto.randomUUID();
  try {
    storage?.setItem(deviceIdStorageKey, id);
  } catch {
    // Storage refused (private mode, quota): the id still holds for this page load.
  }
  return id;
}

export const deviceId: string = loadDeviceId();
