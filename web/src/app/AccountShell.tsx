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
import { Shell, type ShellProps } from './Shell';
import { ShellDialogs } from './ShellDialogs';
import type { ShellServices } from './shellServices';
import type { ErrorOrigin, RunBusy } from './useBusyRunner';
import type { DuePrompt } from './useDuePrompt';
import { useKeyboardReturn } from './useKeyboardReturn';
import { useShellDialogs } from './useShellDialogs';
import type { AccountLoad } from './useAppState';
import type { TodayView } from './useTodayView';

/** What the frame around the pages shows, handed to it unchanged. */
type FrameProps = Pick<ShellProps, 'page' | 'email' | 'busy' | 'errorText' | 'statusText' | 'onDismissError' | 'onNavigate' | 'onSignOut'>;

export interface AccountShellProps extends FrameProps {
  services: ShellServices;
  accountLoad: AccountLoad;
  repository: Repository;
  appState: AppState;
  today: TodayView;
  prompt: DuePrompt;
  runBusy: RunBusy;
  replanReminder: () => Promise<void>;
  /** Takes the error line away when it came from the given origin. */
  onDismissErrorFrom: (origin: ErrorOrigin) => void;
}

/**
 * The pages and dialogs of one signed-in account. Its owner makes it afresh
 * for each account, so that nothing started for one (an open dialog, a file
 * being read for import, a list fetched for it) reaches the next.
 */
export function AccountShell(props: AccountShellProps) {
  const { services, accountLoad, repository, appState, today, prompt, runBusy, replanReminder, onDismissErrorFrom, ...frame } = props;
  const { page, email, busy, errorText, onNavigate, onSignOut } = frame;
  const { deviceId } = services;
  // Kept while other pages are shown.
  const [activitySearch, setActivitySearch] = useState('');
  const dialogs = useShellDialogs();
  useKeyboardReturn(busy);

  const writes = { repository, runBusy };
  // An open dialog shows the error line itself, so one fault is told once.
  const pageErrorText = dialogs.anyOpen ? '' : errorText;
  // Nothing is written from the screen before the account's records are on it:
  // no page is drawn, and the heading offers no new record.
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
        pageErrorText={pageErrorText}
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
      {...frame}
      errorText={pageErrorText}
      onNewMove={loaded ? () => dialogs.move.open(blankMove()) : undefined}
      onNewActivity={loaded ? newActivity : undefined}
      dialogs={
        <ShellDialogs
          dialogs={dialogs}
          exercises={appState.exercises}
          activities={appState.activities}
          deviceId={deviceId}
          busy={busy || !loaded}
          errorText={errorText}
          onDismissErrorFrom={onDismissErrorFrom}
          {...writes}
        />
      }
    >
      {loaded ? pages[page]() : <AccountLoadNotice accountLoad={accountLoad} />}
    </Shell>
  );
}
