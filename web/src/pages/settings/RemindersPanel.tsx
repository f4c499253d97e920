import type { RunBusy } from '../../app/useBusyRunner';
import { desktopPlatform } from '../../platform/desktopPlatform';
import { platformLabel, requestNotificationPermission } from '../../reminders';
import { AppButton } from '../../ui/AppButton';

export const notificationsEnabledText = 'Notifications are enabled on this device.';
export const notificationsRefusedText =
  'Notifications are not allowed. You can enable them in your device or browser settings.';

const browserLabel = 'this browser';

export interface RemindersPanelProps {
  busy: boolean;
  runBusy: RunBusy;
  /** Plans this device's reminder again from the state on screen. */
  replanReminder: () => Promise<void>;
}

export function RemindersPanel({ busy, runBusy, replanReminder }: RemindersPanelProps) {
  const label = platformLabel();

  const enable = () =>
    void runBusy(async () => {
      if (!(await requestNotificationPermission())) throw new Error(notificationsRefusedText);
      await replanReminder();
    }, notificationsEnabledText);

  return (
    <section className="panel">
      <h2>Reminders on {label}</h2>
      <p>
        Pause, resume or end your day from any signed-in device. Starting or resuming here puts reminders on this device.
        A break pauses active time.
      </p>
      <p className="muted">
        {label === browserLabel
          ? `Keep this tab open for browser reminders. Use Preview voice once to allow browser speech. ${desktopPlatform} and mobile apps use native notifications.`
          : 'Allow notifications in system settings. Battery-saving modes and Focus can delay or silence them.'}
      </p>
      <AppButton appearance="secondary" disabled={busy} onClick={enable}>
        Enable notifications
      </AppButton>
      <p className="small muted">
        Your day refreshes when you open a page or return to the app. {desktopPlatform} and browser reminders check the shared day
        once when due. A phone notification already queued while its app is closed may still appear once after a remote
        change. An unanswered reminder stays due; forgotten days stop after 18 hours.
      </p>
    </section>
  );
}
