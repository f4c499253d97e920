import { fnv1a } from '../../domain/moves';
import type { HostChannel, HostEvent } from '../../platform/hostChannel';

// A stand-in for the desktop host with the scheduler's own rules: the limits,
// the confirmation token, one pending and one due reminder, the 60-second
// confirmation window, and an event at once for a due time in the past. Its
// clock is the test's (fake) clock.

interface HostReminder {
  title: string;
  body: string;
  confirmation: string;
  voiceFile: string | null;
  dueMs: number;
  sound: boolean;
}

export interface HostCall {
  cmd: string;
  args: Record<string, unknown>;
}

export interface ShownNotification {
  title: string;
  body: string;
  sound: string | null;
  silent: boolean;
}

const reminderHorizonMs = 64_800_000;
const confirmWindowMs = 60_000;

function characters(text: string): number {
  return [...text].length;
}

export class FakeHost implements HostChannel {
  readonly calls: HostCall[] = [];
  readonly notifications: ShownNotification[] = [];
  readonly playedVoices: string[] = [];
  readonly preparedVoices = new Set<string>();
  private readonly failures: { cmd: string; text: string; when: (args: Record<string, unknown>) => boolean }[] = [];
  voicePlaybackFails = false;
  /** Holds the answers of a command back this long, so a host event can overtake them as it can in the web view. */
  readonly answerDelays = new Map<string, number>();

  pending: HostReminder | null = null;
  due: (HostReminder & { deadline: number }) | null = null;
  private dueTimer: ReturnType<typeof setTimeout> | undefined;
  private readonly listeners = new Map<number, { event: string; handler: (e: HostEvent<unknown>) => void }>();
  private nextListenerId = 1;

  /** The next matching call of `cmd` rejects with `text`. */
  failOnce(cmd: string, text: string, when: (args: Record<string, unknown>) => boolean = () => true): void {
    this.failures.push({ cmd, text, when });
  }

  get listenerCount(): number {
    return this.listeners.size;
  }

  commands(name?: string): HostCall[] {
    return name ? this.calls.filter((c) => c.cmd === name) : this.calls;
  }

  async invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
    this.calls.push({ cmd, args: structuredClone(args) });
    const failure = this.failures.findIndex((f) => f.cmd === cmd && f.when(args));
    if (failure >= 0) throw new Error(this.failures.splice(failure, 1)[0].text);
    const answer = this.run(cmd, args) as T;
    const delay = this.answerDelays.get(cmd) ?? 0;
    if (delay > 0) await new Promise((resolve) => setTimeout(resolve, delay));
    return answer;
  }

  async listen<T>(event: string, handler: (e: HostEvent<T>) => void): Promise<() => void> {
    const id = this.nextListenerId++;
    this.listeners.set(id, { event, handler: handler as (e: HostEvent<unknown>) => void });
    return () => {
      this.listeners.delete(id);
    };
  }

  /** Emits an event to every listener, as the host does from its reminder thread. */
  emit(event: string, payload: unknown): void {
    for (const [id, listener] of [...this.listeners]) {
      if (listener.event === event) listener.handler({ event, id, payload });
    }
  }

  private run(cmd: string, args: Record<string, unknown>): unknown {
    switch (cmd) {
      case 'schedule_reminder':
        return this.schedule(args);
      case 'confirm_reminder':
        return this.confirm(String(args.confirmation), args.allow === true);
      case 'prepare_reminder_voice': {
        const text = String(args.text);
        if (text.trim() === '' || characters(text) > 400) throw new Error('Keep spoken reminders to 400 characters or fewer.');
        const name = `${fnv1a(text).toString(16).padStart(64, '0')}.wav`;
        this.preparedVoices.add(name);
        return name;
      }
      case 'preview_reminder_voice':
        if (!this.preparedVoices.has(String(args.fileName))) throw new Error('Prepare reminder audio first');
        this.playedVoices.push(String(args.fileName));
        return null;
      case 'stop_reminder_voice':
        return null;
      default:
        throw new Error(`Command ${cmd} not found`);
    }
  }

  private schedule(args: Record<string, unknown>): null {
    const title = String(args.title);
    const body = String(args.body);
    if (characters(title) > 160 || characters(body) > 400) throw new Error('Reminder is too long');
    const dueMs = args.dueMs === null || args.dueMs === undefined ? null : Number(args.dueMs);
    const validTime = (ms: number) => Number.isFinite(ms) && ms >= 0 && ms <= Date.now() + reminderHorizonMs;
    if (dueMs !== null && !validTime(dueMs)) throw new Error('Invalid reminder time');
    const confirmation = typeof args.confirmation === 'string' ? args.confirmation : '';
    const tokenBytes = new TextEncoder().encode(confirmation).length;
    if (dueMs !== null && (tokenBytes < 1 || tokenBytes > 100)) throw new Error('A reminder needs a confirmation token');
    const voiceFile = dueMs !== null && args.sound === true && typeof args.voiceFile === 'string' ? args.voiceFile : null;
    if (voiceFile !== null && !this.preparedVoices.has(voiceFile)) throw new Error('Prepare reminder audio first');

    this.due = null;
    clearTimeout(this.dueTimer);
    this.pending =
      dueMs === null
        ? null
        : { title, body, confirmation, voiceFile, dueMs: Math.trunc(dueMs), sound: args.sound === true };
    if (this.pending) {
      const remaining = this.pending.dueMs - Date.now();
      // A due time in the past falls due at once, before the answer reaches the page.
      if (remaining <= 0) this.fallDue();
      else this.dueTimer = setTimeout(() => this.fallDue(), remaining);
    }
    return null;
  }

  private fallDue(): void {
    const reminder = this.pending;
    if (!reminder) return;
    this.pending = null;
    this.due = { ...reminder, deadline: Date.now() + confirmWindowMs };
    this.emit('knt-reminder-due', reminder.confirmation);
  }

  private confirm(confirmation: string, allow: boolean): boolean {
    const due = this.due;
    if (!due || due.confirmation !== confirmation) return false;
    this.due = null;
    if (Date.now() > due.deadline || !allow) return false;
    const voiced = due.voiceFile !== null;
    this.notifications.push({
      title: due.title,
      body: due.body,
      sound: due.sound && !voiced ? 'Default' : null,
      silent: !(due.sound && !voiced),
    });
    if (voiced) {
      if (this.voicePlaybackFails) throw new Error('Linux could not play the reminder audio.');
      this.playedVoices.push(due.voiceFile!);
    }
    return true;
  }
}
