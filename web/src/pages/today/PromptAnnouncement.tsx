import type { Exercise, Preferences } from '../../domain/records';
import { reminderPhraseText } from '../../domain/reminderText';

export interface PromptAnnouncementProps {
  due: boolean;
  preferences: Preferences;
  move: Exercise | null;
}

/**
 * What the due prompt says, for a screen reader. The region stays on the page
 * whether or not a reminder is due, so that the prompt's arrival is a change
 * it announces.
 */
export function PromptAnnouncement({ due, preferences, move }: PromptAnnouncementProps) {
  const text = due
    ? `Time to move. ${reminderPhraseText(preferences)} ${move ? `${move.name}, ${String(move.amount)} ${move.unit}.` : 'Add a move to get going.'}`
    : '';
  return (
    <div className="visually-hidden" aria-live="assertive" aria-atomic="true">
      {text}
    </div>
  );
}
