import type { AppState, Exercise } from '../domain/records';
import type { CloudModule } from '../cloud/cloudContract';

// The outside pieces the shell drives. The running page passes the real ones;
// component tests pass an in-memory cloud and a recording reminder planner.
export interface ShellServices {
  loadCloudModule(): Promise<CloudModule>;
  syncReminder(state: AppState | null, refresh?: () => Promise<AppState>): Promise<void>;
  plannedExercise(state: AppState): Exercise | null | undefined;
  deviceId: string;
  connectRequestId: string | null;
}
