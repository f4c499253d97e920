// A stand-in for the browser's speech synthesis: voices, the voiceschanged
// event, and utterances that end or fail when the test says so.

export interface FakeVoice {
  name: string;
  lang: string;
  localService: boolean;
}

export class FakeUtterance {
  voice: FakeVoice | null = null;
  lang = '';
  onend: (() => void) | null = null;
  onerror: ((event: { error: string }) => void) | null = null;
  constructor(readonly text: string) {}
}

export class FakeSpeech extends EventTarget {
  voices: FakeVoice[] = [];
  readonly spoken: FakeUtterance[] = [];
  cancelCount = 0;
  private speaking: FakeUtterance | null = null;

  getVoices(): FakeVoice[] {
    return this.voices;
  }

  speak(utterance: FakeUtterance): void {
    this.spoken.push(utterance);
    this.speaking = utterance;
  }

  cancel(): void {
    this.cancelCount++;
    const cut = this.speaking;
    this.speaking = null;
    cut?.onerror?.({ error: 'canceled' });
  }

  finish(): void {
    const done = this.speaking;
    this.speaking = null;
    done?.onend?.();
  }

  fail(error: string): void {
    const failed = this.speaking;
    this.speaking = null;
    failed?.onerror?.({ error });
  }

  loadVoices(voices: FakeVoice[]): void {
    this.voices = voices;
    this.dispatchEvent(new Event('voiceschanged'));
  }
}
