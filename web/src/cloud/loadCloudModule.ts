import type { CloudModule } from './cloudContract';

let loading: Promise<CloudModule> | undefined;

/** The cloud chunk's namespace, loaded on first use; a failed load is tried again next time. */
export function loadCloudModule(): Promise<CloudModule> {
  loading ??= import('./cloudModule').catch((failure: unknown) => {
    loading = undefined;
    throw failure;
  });
  return loading;
}
