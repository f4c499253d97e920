import { useState, type ReactNode } from 'react';
import { ActivityPage } from '../pages/ActivityPage';
import { blankActivity } from '../pages/activity/ActivityDialog';
import { ConsentPage } from '../pages/ConsentPage';
import { blankMove } from '../pages/moves/MoveDialog';
import { MyMovesPage } from '../pages/MyMovesPage';
import { SettingsPage } from '../pages/SettingsPage';
import { TodayPage } from '../pages/TodayPage';
import { WelcomePage } from '../pages/WelcomePage';
import { AccountLoadNotice } from './AccountLoadNotice';
import type { PageName } from './pageNames';
import { Shell } from './Shell';
import { ShellDialogs } from './ShellDialogs';
import type { ShellServices } from './shellServices';
import { useAccountSession } from './useAccountSession';
import { useAppState } from './useAppState';
import { useBusyRunner, type RunBusy } from './useBusyRunner';
import { useDuePrompt } from './useDuePrompt';
import { useReminderSync } from './useReminderSync';
import { useShellDialogs } from './useShellDialogs';
import { useSignInActions } from './useSignInActions';
import { useTodayView } from './useTodayView';

export function App({ services }: { services: ShellServices }) {
  const { deviceId } = services;
  const [page, setPage] = useState<PageName>('Today');
  // Counts every navigation, so a click on the page shown reads it again too.
  const [visit, setVisit] = useState(0);
  const navigate = (next: PageName) => {
    setPage(next);
    setVisit((count) => count + 1);
  };
  // Kept while other pages are shown.
  const [activitySearch, setActivitySearch] = useState('');
  const { busy, errorText, statusText, run, isRunning, showError, dismissError } = useBusyRunner();
  const { repository, appState, accountLoad, switchAccount, reloadingAfter, refreshReminderState } = useAppState({
    reloadKey: visit,
    isBusy: isRunning,
    showError,
  });
  const runBusy: RunBusy = (action, successText) => run(() => reloadingAfter(action), successText);
  const today = useTodayView(appState, deviceId, repository !== null);
  const { isDueNow, holdsReminders } = today;
  const prompt = useDuePrompt({ appState, repository, isDueNow, holdsReminders, plannedExercise: services.plannedExercise, runBusy });
  const dialogs = useShellDialogs();
  const { user, authReady } = useAccountSession(services.loadCloudModule, {
    onAccountChange(next) {
      switchAccount(next);
      // Nothing opened for one account may be written into the next.
      dialogs.closeAll();
      prompt.forget();
    },
    showError,
  });
  const replanReminder = useReminderSync({ syncReminder: services.syncReminder, repository, appState, refreshReminderState, showError });
  const signIn = useSignInActions(services, runBusy);
  const signOut = () => void signIn.signOut();

  if (!repository || !user) {
    return (
      <WelcomePage
        mode={signIn.welcomeMode}
        onModeChange={signIn.setWelcomeMode}
        busy={busy}
        authReady={authReady}
        errorText={errorText}
        statusText={statusText}
        onDismissError={dismissError}
        onSubmit={(event) => void signIn.submitWelcome(event)}
        onGoogle={() => void signIn.signInWithGoogle()}
      />
    );
  }

  if (services.connectRequestId) {
    return <ConsentPage email={user.email} requestId={services.connectRequestId} />;
  }

  const writes = { repository, runBusy };
  // Nothing is written from the screen before the account's records are on it:
  // no page is drawn, and the dialogs the heading opens cannot save.
  const loaded = accountLoad === 'loaded';
  const newActivity = () => dialogs.activity.open(blankActivity());
  const pages: Record<PageName, () => ReactNode> = {
    Today: () => (
      <TodayPage
        appState={appState}
        today={today}
        prompt={prompt}
        busy={busy}
        deviceId={deviceId}
        onNavigate={navigate}
        onDayAction={dialogs.dayAction.open}
        onEditActivity={dialogs.activity.open}
        onNewActivity={newActivity}
        {...writes}
      />
    ),
    'My moves': () => (
      <MyMovesPage
        exercises={appState.exercises}
        selection={appState.selection}
        busy={busy}
        onEditMove={dialogs.move.open}
        {...writes}
      />
    ),
    Activity: () => (
      <ActivityPage
        activities={appState.activities}
        search={activitySearch}
        onSearchChange={setActivitySearch}
        onEditActivity={dialogs.activity.open}
      />
    ),
    Settings: () => (
      <SettingsPage
        appState={appState}
        busy={busy}
        email={user.email}
        plannedExercise={services.plannedExercise}
        replanReminder={replanReminder}
        onReviewImport={dialogs.importReview.open}
        onSignOut={signOut}
        {...writes}
      />
    ),
  };

  return (
    <Shell
      page={page}
      email={user.email}
      busy={busy}
      errorText={errorText}
      statusText={statusText}
      onDismissError={dismissError}
      onNavigate={navigate}
      onSignOut={signOut}
      onNewMove={() => dialogs.move.open(blankMove())}
      onNewActivity={newActivity}
      dialogs={
        <ShellDialogs
          dialogs={dialogs}
          exercises={appState.exercises}
          activities={appState.activities}
          deviceId={deviceId}
          busy={busy || !loaded}
          errorText={errorText}
          {...writes}
        />
      }
    >
      {loaded ? pages[page]() : <AccountLoadNotice accountLoad={accountLoad} />}
    </Shell>
  );
}
