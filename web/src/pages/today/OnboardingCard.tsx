import { AppButton } from '../../ui/AppButton';
import { ArrowRightIcon, XIcon } from '../../ui/icons';

export interface OnboardingCardProps {
  onSetUp: () => void;
  onDismiss: () => void;
  /** The id of the control that takes the keyboard once the card has been dismissed. */
  keyboardReturn: string;
}

// Never disabled while busy: a click during another action is simply dropped by runBusy.
export function OnboardingCard({ onSetUp, onDismiss, keyboardReturn }: OnboardingCardProps) {
  return (
    <section className="onboarding" data-keyboard-return={keyboardReturn}>
      <div>
        <h3>Make this yours.</h3>
        <p>Choose your moves, set your reminder interval, or bring your history from Slatebook.</p>
      </div>
      <AppButton appearance="secondary" onClick={onSetUp}>
        Set things up <ArrowRightIcon size={18} />
      </AppButton>
      <button type="button" className="icon-button" aria-label="Dismiss setup suggestion" onClick={onDismiss}>
        <XIcon size={20} />
      </button>
    </section>
  );
}
