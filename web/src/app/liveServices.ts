import { loadCloudModule } from '../cloud/loadCloudModule';
import { deviceId } from '../platform/deviceId';
import { plannedExercise, syncReminder } from '../reminders';
import { connectRequestId } from './connectRequest';
import type { ShellServices } from './shellServices';

/** The real pieces the running page's shell drives. */
export const liveServices: ShellServices = {
  loadCloudModule,
  syncReminder,
  plannedExercise,
  deviceId,
  connectRequestId,
};
