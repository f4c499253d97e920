import type { ShellPageProps } from '../app/pageProps';
import { ArrowRightIcon, BarbellIcon, PlusIcon } from '../ui/icons';
import { ActivityList } from './activity/ActivityList';
import { DayCard } from './today/DayCard';
import { OnboardingCard } from './today/OnboardingCard';
import { PromptCard } from './today/PromptCard';
import { TodayStats } from './today/TodayStats';

export { DayActionDialog } from './today/DayActionDialog';

function FirstWinWaiting({ onLog }: { onLog: () => void }) {
  return (
    <div className="empty-state">
      <div className="empty-icon">
        <BarbellIcon size={26} />
      </div>
      <h3>Your first little win is waiting.</h3>
      <p>Follow a reminder or log something you’ve already done.</p>
      <button type="button" className="text-button" onClick={onLog}>
        Log an activity <PlusIcon size={16} />
      </button>
    </div>
  );
}

export function TodayPage(props: ShellPageProps) {
  const { appState, isDueNow, todaysActivities, setPage, setEditingActivity, newActivityDraft } = props;
  return (
    <>
      <DayCard {...props} />
      {isDueNow ? <PromptCard {...props} /> : null}
      {appState.preferences.onboarding === true ? null : <OnboardingCard {...props} />}
      <TodayStats {...props} />
      <div className="section-heading">
        <h2>Today’s movement</h2>
        <button type="button" className="text-button" onClick={() => setPage('Activity')}>
          View activity <ArrowRightIcon size={16} />
        </button>
      </div>
      {todaysActivities.length > 0 ? (
        <ActivityList activities={todaysActivities} onEdit={setEditingActivity} />
      ) : (
        <FirstWinWaiting onLog={newActivityDraft} />
      )}
    </>
  );
}
