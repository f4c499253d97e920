// Loaded into a real browser page by the browser reminder test: the planner
// and its fixtures, exposed on the window for the test to drive.
import { runVectors } from '../src/domain/vectors/runVectors';
import { deviceId } from '../src/platform/deviceId';
import { readPlannedReminder, syncReminder } from '../src/reminders';
import { stateWith, workingDay } from '../src/reminders/testing/reminderFixtures';

const harness = {
  deviceId,
  readPlannedReminder,
  runVectors,
  syncReminder,
  stateWith,
  workingDay,
  errors: [] as string[],
};

window.addEventListener('knt-reminder-error', (event) => harness.errors.push(String((event as CustomEvent).detail)));

declare global {
  interface Window {
    reminderHarness: typeof harness;
  }
}
window.reminderHarness = harness;
