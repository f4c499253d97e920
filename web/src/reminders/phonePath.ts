import { phonePlugin } from '../platform/phonePlugins';
import { configureVoice } from '../platform/voice';
import { phoneReminderId } from './cancelReminders';
import { usesVoice, type PlanContext } from './planContext';

/** The phone's notification service delivers by itself; nothing is checked at delivery. */
export async function scheduleOnPhone(context: PlanContext): Promise<boolean> {
  const notifications = phonePlugin('LocalNotifications');
  if ((await notifications.checkPermissions()).display !== 'granted') return false;
  await configureVoice();
  if (!context.isCurrent()) return false;
  const { plan, voice } = context;
  const voiced = usesVoice(context);
  const sound = voiced ? voice.sound : plan.sound ? 'default' : undefined;
  await notifications.schedule({
    notifications: [
      {
        id: phoneReminderId,
        title: plan.message.title,
        body: plan.message.body,
        channelId: voiced ? (voice.channelId ?? '') : plan.sound ? 'movement-sound' : 'movement-quiet-v2',
        ...(sound === undefined ? {} : { sound }),
        schedule: { at: new Date(Math.max(Date.now() + 1_000, plan.due)), allowWhileIdle: true },
      },
    ],
  });
  return true;
}
