import { describe, expect, it } from 'vitest';
import { deviceIdStorageKey, loadDeviceId } from './deviceId';

function memoryStorage(initial: Record<string, string> = {}): Storage {
  const values = new Map(Object.entries(initial));
  return {
    getItem: (k: string) => values.get(k) ?? null,
    setItem: (k: string, v: string) => void values.set(k, v),
    removeItem: (k: string) => void values.delete(k),
    clear: () => values.clear(),
    key: (i: number) => [...values.keys()][i] ?? null,
    get length() {
      return values.size;
    },
  };
}

describe('the device id', () => {
  it('is made once and then read back at every later start', () => {
    const storage = memoryStorage();
    const first = loadDeviceId(storage);
    expect(first).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(storage.getItem(deviceIdStorageKey)).toBe(first);
    expect(loadDeviceId(storage)).toBe(first);
  });

  it.each(['', 'hand-made-id'])('uses a stored value %j unchanged and writes it back', (stored) => {
    const storage = memoryStorage({ [deviceIdStorageKey]: stored });
    let written: string | undefined;
    const watching = { ...storage, getItem: storage.getItem, setItem: (_key: string, v: string) => (written = v) } as Storage;
    expect(loadDeviceId(watching)).toBe(stored);
    expect(written).toBe(stored);
  });

  it('still gives an id when storage refuses access', () => {
    const refusing = {
      getItem: () => {
        throw new Error('SecurityError');
      },
      setItem: () => {
        throw new Error('QuotaExceededError');
      },
    } as unknown as Storage;
    expect(loadDeviceId(refusing)).toHaveLength(36);
  });
});
