import { browserSpeech, speakInBrowser } from './browserSpeech';
import { invokeHost } from './hostChannel';
import { phonePlugin, type PhonePreparedVoice } from './phonePlugins';
import { isDesktop, isPhone, phonePlatform } from './platformDetection';
import { voiceTexts } from './voiceTexts';

export { speakInBrowser };

/** Desktop: the voice file name; phone: what the plugin prepared; browser: nothing (it speaks at delivery). */
export interface PreparedVoice extends PhonePreparedVoice {
  voiceFile?: string;
}

export async function prepareVoice(line: string): Promise<PreparedVoice> {
  if (isPhone()) return phonePlugin('ReminderVoice').prepare({ text: line });
  if (isDesktop()) return { voiceFile: await invokeHost<string>('prepare_reminder_voice', { text: line }) };
  if (!browserSpeech()) throw new Error(voiceTexts.unsupported);
  return {};
}

export async function configureVoice(): Promise<void> {
  if (phonePlatform() === 'android') await phonePlugin('ReminderVoice').configure();
}

export async function stopVoice(): Promise<void> {
  if (isPhone()) return phonePlugin('ReminderVoice').stop();
  if (isDesktop()) {
    await invokeHost<null>('stop_reminder_voice');
    return;
  }
  browserSpeech()?.cancel();
}

export async function previewVoice(line: string): Promise<void> {
  if (isPhone()) return phonePlugin('ReminderVoice').preview({ text: line });
  if (isDesktop()) {
    const fileName = await invokeHost<string>('prepare_reminder_voice', { text: line });
    await invokeHost<null>('preview_reminder_voice', { fileName });
    return;
  }
  return speakInBrowser(line);
}
