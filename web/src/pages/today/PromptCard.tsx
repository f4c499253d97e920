import type { ActivityStatus, Exercise, Preferences } from '../../domain/records';
import { reminderPhraseText } from '../../domain/reminderText';
import { AppButton } from '../../ui/AppButton';
import { ArrowsClockwiseIcon, CheckIcon } from '../../ui/icons';
import { dayButtonsId } from './DayCard';

const iconSize = 18;

export interface PromptCardProps {
  preferences: Preferences;
  move: Exercise | null;
  busy: boolean;
  onComplete: (status: ActivityStatus) => void;
  onSwap: () => void;
  onSnooze: () => void;
}

export function PromptCard({ preferences, move, busy, onComplete, onSwap, onSnooze }: PromptCardProps) {
  // Answered, the prompt goes; the keyboard goes to the day's buttons.
  return (
    <section className="prompt-card" aria-label="Time to move" data-keyboard-return={dayButtonsId}>
      <div>
        <span className="eyebrow">TIME TO MOVE</span>
        <p className="reminder-line">{reminderPhraseText(preferences)}</p>
        <h2>{move ? move.name : 'Add a move to get going.'}</h2>
        {move ? (
          <>
            <p className="move-amount">
              {String(move.amount)} <span>{move.unit}</span>
            </p>
            <p>{move.tip}</p>
          </>
        ) : null}
      </div>
      <div className="actions">
        {move ? (
          <>
            <AppButton appearance="primary" disabled={busy} onClick={() => onComplete('done')}>
              <CheckIcon size={iconSize} />
              Done
            </AppButton>
            <AppButton appearance="secondary" disabled={busy} onClick={onSwap}>
              <ArrowsClockwiseIcon size={iconSize} />
              Swap
            </AppButton>
          </>
        ) : null}
        <AppButton appearance="secondary" disabled={busy} onClick={onSnooze}>
          Snooze 10 min
        </AppButton>
        {move ? (
          <button type="button" className="text-button" disabled={busy} onClick={() => onComplete('skipped')}>
            Skip this one
          </button>
        ) : null}
      </div>
    </section>
  );
}
