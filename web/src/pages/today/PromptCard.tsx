import { reminderPhraseText } from '../../domain/reminderText';
import type { ShellPageProps } from '../../app/pageProps';
import { AppButton } from '../../ui/AppButton';
import { ArrowsClockwiseIcon, CheckIcon } from '../../ui/icons';
import { snoozePrompt, swapPromptMove } from './todayActions';

const iconSize = 18;

export function PromptCard(props: ShellPageProps) {
  const { appState, busy, promptMove: move, completePrompt } = props;
  return (
    <section className="prompt-card" aria-label="Time to move">
      <div>
        <span className="eyebrow">TIME TO MOVE</span>
        <p className="reminder-line">{reminderPhraseText(appState.preferences)}</p>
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
            <AppButton appearance="primary" disabled={busy} onClick={() => void completePrompt('done')}>
              <CheckIcon size={iconSize} />
              Done
            </AppButton>
            <AppButton appearance="secondary" disabled={busy} onClick={() => swapPromptMove(props)}>
              <ArrowsClockwiseIcon size={iconSize} />
              Swap
            </AppButton>
          </>
        ) : null}
        <AppButton appearance="secondary" disabled={busy} onClick={() => void snoozePrompt(props)}>
          Snooze 10 min
        </AppButton>
        {move ? (
          <button type="button" className="text-button" disabled={busy} onClick={() => void completePrompt('skipped')}>
            Skip this one
          </button>
        ) : null}
      </div>
    </section>
  );
}
