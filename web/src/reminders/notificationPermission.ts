import { desktopPlatform } from '../platform/desktopPlatform';
import { phonePlugin } from '../platform/phonePlugins';
import { isDesktop, isPhone, phonePlatform } from '../platform/platformDetection';

export function platformLabel(): string {
  if (isDesktop()) return desktopPlatform;
  if (isPhone()) return phonePlatform() === 'ios' ? 'iPhone' : 'Android';
  return 'this browser';
}

export async function requestNotificationPermission(): Promise<boolean> {
  if (isPhone()) return (await phonePlugin('LocalNotifications').requestPermissions()).display === 'granted';
  const webNotifications = typeof Notification === 'undefined' ? undefined : Notification;
  // The host answers the desktop's request itself and always grants it.
  if (isDesktop()) return webNotifications ? (await webNotifications.requestPermission()) === 'granted' : true;
  return webNotifications ? (await webNotifications.requestPermission()) === 'granted' : false;
}
