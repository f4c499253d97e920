import { phoneBridge } from './platformDetection';

// The phone app's native plugins. Their native sides live outside this
// program; the page only calls them through these shapes.

export interface NotificationPermission {
  display: string;
}

export interface PhoneNotification {
  id: number;
  title: string;
  body: string;
  channelId: string;
  sound?: string;
  schedule: { at: Date; allowWhileIdle: boolean };
}

export interface LocalNotificationsPlugin {
  requestPermissions(): Promise<NotificationPermission>;
  checkPermissions(): Promise<NotificationPermission>;
  schedule(options: { notifications: PhoneNotification[] }): Promise<unknown>;
  cancel(options: { notifications: { id: number }[] }): Promise<void>;
}

export interface PhonePreparedVoice {
  channelId?: string;
  sound?: string;
}

export interface ReminderVoicePlugin {
  prepare(options: { text: string }): Promise<PhonePreparedVoice>;
  preview(options: { text: string }): Promise<void>;
  stop(): Promise<void>;
  configure(): Promise<void>;
}

interface PhonePlugins {
  LocalNotifications: LocalNotificationsPlugin;
  ReminderVoice: ReminderVoicePlugin;
}

export function phonePlugin<K extends keyof PhonePlugins>(name: K): PhonePlugins[K] {
  const plugin = phoneBridge()?.Plugins?.[name];
  if (!plugin) throw new Error(`The phone app is missing its ${name} plugin.`);
  return plugin as PhonePlugins[K];
}
