import type { AccountWrites } from '../app/accountWrites';
import type { PageName } from '../app/pageNames';
import type { DuePrompt } from '../app/useDuePrompt';
import type { TodayView } from '../app/useTodayView';
import type { DayAction } from '../domain/day';
import type { Activity, AppState } from '../domain/records';
import { ArrowRightIcon, BarbellIcon, PlusIcon } from '../ui/icons';
import { ActivityList } from './activity/ActivityList';
import { DayCard, dayButtonsId } from './today/DayCard';
import { OnboardingCard } from './today/OnboardingCard';
import { PromptAnnouncement } from './today/PromptAnnouncement';
import { PromptCard } from './today/PromptCard';
import { TodayStats } from './today/TodayStats';
import { dismissOnboarding, snoozePrompt, useThisDeviceForReminders } from './today/todayActions';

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

const todaysMovementId = 'todays-movement';

export interface TodayPageProps extends AccountWrites {
  appState: AppState;
  today: TodayView;
  prompt: DuePrompt;
  busy: boolean;
  deviceId: string;
  onNavigate: (page: PageName) => void;
  onDayAction: (action: DayAction) => void;
  onEditActivity: (activity: Activity) => void;
  onNewActivity: () => void;
}

export function TodayPage(props: TodayPageProps) {
  const { appState, today, prompt, busy, deviceId, onNavigate, onDayAction, onEditActivity, onNewActivity } = props;
  const { day, preferences, exercises } = appState;
  return (
    <>
      <DayCard
        day={day}
        intervalMinutes={preferences.intervalMinutes}
        busy={busy}
        isDueNow={today.isDueNow}
        working={today.working}
        onBreak={today.onBreak}
        holdsReminders={today.holdsReminders}
        onDayAction={onDayAction}
        onUseThisDevice={() => void useThisDeviceForReminders(props, deviceId)}
      />
      <PromptAnnouncement due={today.isDueNow} preferences={preferences} move={prompt.move} />
      {today.isDueNow ? (
        <PromptCard
          preferences={preferences}
          move={prompt.move}
          busy={busy}
          onComplete={(status) => void prompt.complete(status)}
          onSwap={prompt.swap}
          onSnooze={() => void snoozePrompt(props, day)}
        />
      ) : null}
      {preferences.onboarding === true ? null : (
        <OnboardingCard
          onSetUp={() => onNavigate('Settings')}
          onDismiss={() => void dismissOnboarding(props)}
          keyboardReturn={dayButtonsId}
        />
      )}
      <TodayStats day={day} exercises={exercises} doneToday={today.todaysDone.length} />
      <div className="section-heading">
        <h2 id={todaysMovementId} tabIndex={-1}>
          Today’s movement
        </h2>
        <button type="button" className="text-button" onClick={() => onNavigate('Activity')}>
          View activity <ArrowRightIcon size={16} />
        </button>
      </div>
      {today.todaysActivities.length > 0 ? (
        <ActivityList activities={today.todaysActivities} onEdit={onEditActivity} keyboardReturn={todaysMovementId} />
      ) : (
        <FirstWinWaiting onLog={onNewActivity} />
      )}
    </>
  );
}
