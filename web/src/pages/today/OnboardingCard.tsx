import type { ShellPageProps } from '../../app/pageProps';
import { AppButton } from '../../ui/AppButton';
import { ArrowRightIcon, XIcon } from '../../ui/icons';
import { dismissOnboarding } from './todayActions';

// Never disabled while busy: a click during another action is simply dropped by runBusy.
export function OnboardingCard(props: ShellPageProps) {
  return (
    <section className="onboarding">
      <div>
        <h3>Make this yours.</h3>
        <p>Choose your moves, set your reminder interval, or bring your history from Slatebook.</p>
      </div>
      <AppButton appearance="secondary" onClick={() => props.setPage('Settings')}>
        Set things up <ArrowRightIcon size={18} />
      </AppButton>
      <button
        type="button"
        className="icon-button"
        aria-label="Dismiss setup suggestion"
        onClick={() => void dismissOnboarding(props)}
      >
        <XIcon size={20} />
      </button>
    </section>
  );
}
