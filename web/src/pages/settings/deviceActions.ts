import type { AppState } from '../../domain/records';

// The voice and the host reminder are reached only when the user asks for
// them, so the host channel is loaded on first use, as the reminder planner
// itself loads it.

export async function previewReminderVoice(line: string): Promise<void> {
  const { previewVoice } = await import('../../platform/voice');
  await previewVoice(line);
}

export async function replanReminder(state: AppState, refresh: () => Promise<AppState>): Promise<void> {
  const { syncReminder } = await import('../../reminders/syncReminder');
  await syncReminder(state, refresh);
}
