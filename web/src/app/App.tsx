import { useState } from 'react';
import { ConsentPage } from '../pages/ConsentPage';
import { WelcomePage } from '../pages/WelcomePage';
import { AccountShell } from './AccountShell';
import type { PageName } from './pageNames';
import type { ShellServices } from './shellServices';
import { useAccountSession } from './useAccountSession';
import { useAppState } from './useAppState';
import { useBusyRunner, type RunBusy } from './useBusyRunner';
import { useDuePrompt } from './useDuePrompt';
import { useReminderSync } from './useReminderSync';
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
  const runner = useBusyRunner();
  const { busy, errorText, statusText, run, runAhead, isRunning, showError, dismissError } = runner;
  const { repository, appState, accountLoad, switchAccount, reloadingAfter, refreshReminderState } = useAppState({
    reloadKey: visit,
    isBusy: isRunning,
    showFailure: runner.showFailure,
    clearError: dismissError,
    clearConnectionFault: runner.dismissConnectionFault,
  });
  const runBusy: RunBusy = (action, successText, origin) => run(() => reloadingAfter(action), successText, origin);
  const today = useTodayView(appState, deviceId, repository !== null);
  const { isDueNow, holdsReminders } = today;
  const prompt = useDuePrompt({ appState, repository, isDueNow, holdsReminders, plannedExercise: services.plannedExercise, runBusy });
  const { user, authReady } = useAccountSession(services.loadCloudModule, {
    onAccountChange(next) {
      switchAccount(next);
      // The account's own pages and dialogs go with it (below); the prompt's move is held here.
      prompt.forget();
    },
    showError,
  });
  const replanReminder = useReminderSync({ syncReminder: services.syncReminder, repository, appState, refreshReminderState, showError });
  const signOutRunner: RunBusy = (action, successText) => runAhead(() => reloadingAfter(action), successText);
  const signIn = useSignInActions(services, runBusy, signOutRunner);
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

  return (
    // Made afresh for each account: nothing opened or started for one may be drawn or written for the next.
    <AccountShell
      key={user.id}
      services={services}
      email={user.email}
      page={page}
      onNavigate={navigate}
      accountLoad={accountLoad}
      repository={repository}
      appState={appState}
      today={today}
      prompt={prompt}
      busy={busy}
      errorText={errorText}
      statusText={statusText}
      onDismissError={dismissError}
      onDismissErrorFrom={runner.dismissErrorFrom}
      runBusy={runBusy}
      replanReminder={replanReminder}
      onSignOut={signOut}
    />
  );
}
