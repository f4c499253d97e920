import { deviceId } from '../platform/deviceId';
import { plannedExercise, syncReminder } from '../reminders';
import type { CloudModule } from './cloudContract';
import { connectRequestId } from './connectRequest';
import type { ShellServices } from './shellServices';

async function loadCloudModule(): Promise<CloudModule> {
  throw new Error('The account service is not part of this build yet.');
}

/** The real pieces the running page's shell drives. */
export const liveServices: ShellServices = {
  loadCloudModule,
  syncReminder,
  plannedExercise,
  deviceId,
  connectRequestId,
};
