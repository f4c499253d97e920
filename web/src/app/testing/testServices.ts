import type { AppState } from '../../domain/records';
import type { ShellServices } from '../shellServices';
import type { FakeCloud } from './fakeCloud';

export interface RecordingServices extends ShellServices {
  /** The state of every reminder sync, null for "no state". */
  syncs: Array<AppState | null>;
  /** The refresh function handed to each sync. */
  refreshes: Array<(() => Promise<AppState>) | undefined>;
  /** A failure the next sync rejects with. */
  failNextSync(failure: unknown): void;
  /** A failure the next sync without a state (a cancellation) rejects with. */
  failNextCancel(failure: unknown): void;
}

export function createTestServices(cloud: FakeCloud, deviceId = 'device-under-test'): RecordingServices {
  let nextFailure: { failure: unknown } | null = null;
  let nextCancelFailure: { failure: unknown } | null = null;
  const syncs: Array<AppState | null> = [];
  const refreshes: Array<(() => Promise<AppState>) | undefined> = [];
  return {
    deviceId,
    connectRequestId: null,
    loadCloudModule: async () => cloud.module,
    plannedExercise: (state) => state.exercises.find((move) => move.enabled) ?? null,
    syncs,
    refreshes,
    async syncReminder(state, refresh) {
      syncs.push(state);
      refreshes.push(refresh);
      if (state === null && nextCancelFailure) {
        const { failure } = nextCancelFailure;
        nextCancelFailure = null;
        throw failure;
      }
      if (nextFailure) {
        const { failure } = nextFailure;
        nextFailure = null;
        throw failure;
      }
    },
    failNextSync(failure) {
      nextFailure = { failure };
    },
    failNextCancel(failure) {
      nextCancelFailure = { failure };
    },
  };
}
