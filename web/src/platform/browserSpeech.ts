import { speechTimeoutMs, voiceListWaitMs, voiceTexts } from './voiceTexts';

export function browserSpeech(): SpeechSynthesis | undefined {
  if (typeof window === 'undefined') return undefined;
  return 'speechSynthesis' in window && window.speechSynthesis ? window.speechSynthesis : undefined;
}

function waitForVoices(speech: SpeechSynthesis): Promise<void> {
  if (speech.getVoices().length > 0) return Promise.resolve();
  return new Promise((resolve) => {
    const done = () => {
      clearTimeout(timer);
      speech.removeEventListener('voiceschanged', done);
      resolve();
    };
    const timer = setTimeout(done, voiceListWaitMs);
    speech.addEventListener('voiceschanged', done);
  });
}

/** A device voice, English first; network voices are never used. */
function chooseVoice(voices: readonly SpeechSynthesisVoice[]): SpeechSynthesisVoice | undefined {
  const local = voices.filter((v) => v.localService);
  return local.find((v) => v.lang.toLowerCase().startsWith('en')) ?? local[0];
}

/** Speaks one line and settles once it has ended; the first outcome wins. */
export async function speakInBrowser(line: string): Promise<void> {
  const speech = browserSpeech();
  if (!speech) throw new Error(voiceTexts.unsupported);
  await waitForVoices(speech);
  const voice = chooseVoice(speech.getVoices());
  if (!voice) throw new Error(voiceTexts.noDeviceVoice);
  speech.cancel();
  const utterance = new SpeechSynthesisUtterance(line);
  utterance.voice = voice;
  utterance.lang = voice.lang;
  await new Promise<void>((resolve, reject) => {
    let settled = false;
    const settle = (error?: Error) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      if (error) reject(error);
      else resolve();
    };
    const timer = setTimeout(() => {
      settle(new Error(voiceTexts.timedOut));
      speech.cancel();
    }, speechTimeoutMs);
    utterance.onend = () => settle();
    utterance.onerror = (event) => {
      // Cut off by a stop or by the next line: that is a normal end.
      if (event.error === 'canceled' || event.error === 'interrupted') settle();
      else settle(new Error(voiceTexts.playbackFailed));
    };
    speech.speak(utterance);
  });
}
