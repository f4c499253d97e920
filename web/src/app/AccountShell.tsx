import { useState, type ReactNode } from 'react';
import type { Repository } from '../cloud/cloudContract';
import type { AppState } from '../domain/records';
import { ActivityPage } from '../pages/ActivityPage';
import { blankActivity } from '../pages/activity/ActivityDialog';
import { blankMove } from '../pages/moves/MoveDialog';
import { MyMovesPage } from '../pages/MyMovesPage';
import { SettingsPage } from '../pages/SettingsPage';
import { TodayPage } from '../pages/TodayPage';
import { AccountLoadNotice } from './AccountLoadNotice';
import type { PageName } from './pageNames';
import { Shell } from './Shell';
import { ShellDialogs } from './ShellDialogs';
import type { ShellServices } from './shellServices';
import type { RunBusy } from './useBusyRunner';
import type { DuePrompt } from './useDuePrompt';
import { useKeyboardReturn } from './useKeyboardReturn';
import { useShellDialogs } from './useShellDialogs';
import type { AccountLoad } from './useAppState';
import type { TodayView } from './useTodayView';

export interface AccountShellProps {
  services: ShellServices;
  email: string | null;
  page: PageName;
  onNavigate: (page: PageName) => void;
  accountLoad: AccountLoad;
  repository: Repository;
  appState: AppState;
  today: TodayView;
  prompt: DuePrompt;
  busy: boolean;
  errorText: string;
  statusText: string;
  onDismissError: () => void;
  runBusy: RunBusy;
  replanReminder: () => Promise<void>;
  onSignOut: () => void;
}

/**
 * The pages and dialogs of one signed-in account. Its owner makes it afresh
 * for each account, so that nothing started for one (an open dialog, a file
 * being read for import, a list fetched for it) reaches the next.
 */
export function AccountShell(props: AccountShellProps) {
  const { services, email, page, onNavigate, accountLoad, repository, appState, today, prompt, busy, errorText, statusText, onDismissError, runBusy, replanReminder, onSignOut } =
    props;
  const { deviceId } = services;
  // Kept while other pages are shown.
  const [activitySearch, setActivitySearch] = useState('');
  const dialogs = useShellDialogs();
  useKeyboardReturn(busy);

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
        onNavigate={onNavigate}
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
        email={email}
        plannedExercise={services.plannedExercise}
        replanReminder={replanReminder}
        onReviewImport={dialogs.importReview.open}
        onSignOut={onSignOut}
        {...writes}
      />
    ),
  };

  return (
    <Shell
      page={page}
      email={email}
      busy={busy}
      errorText={errorText}
      statusText={statusText}
      onDismissError={onDismissError}
      onNavigate={onNavigate}
      onSignOut={onSignOut}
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
          onDismissError={onDismissError}
          {...writes}
        />
      }
    >
      {accountLoad === 'loaded' ? pages[page]() : <AccountLoadNotice accountLoad={accountLoad} />}
    </Shell>
  );
}
