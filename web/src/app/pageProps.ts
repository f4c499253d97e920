import type { Activity, ActivityStatus, AppState, Exercise } from '../domain/records';
import type { DayAction } from '../domain/day';
import type { AccountUser, ImportPreview, Repository } from '../cloud/cloudContract';

export const pageNames = ['Today', 'My moves', 'Activity', 'Settings'] as const;
export type PageName = (typeof pageNames)[number];

// Everything a signed-in page (and its dialogs) receives from the shell.
export interface ShellPageProps {
  user: AccountUser;
  repository: Repository;
  appState: AppState;
  busy: boolean;
  errorText: string;
  deviceId: string;

  // Derived at every render.
  todaysActivities: Activity[];
  todaysDone: Activity[];
  working: boolean;
  onBreak: boolean;
  holdsReminders: boolean;
  isDueNow: boolean;

  // Shell state the pages read and change.
  promptMove: Exercise | null;
  setPromptMove(move: Exercise | null): void;
  dayAction: DayAction | null;
  setDayAction(action: DayAction | null): void;
  editingMove: Exercise | null;
  setEditingMove(move: Exercise | null): void;
  editingActivity: Activity | null;
  setEditingActivity(activity: Activity | null): void;
  importPreview: ImportPreview | null;
  setImportPreview(preview: ImportPreview | null): void;
  activitySearch: string;
  setActivitySearch(text: string): void;
  setPage(page: PageName): void;

  // Shared operations.
  /** Runs one user action; a second one started meanwhile is dropped. */
  runBusy(action: () => Promise<unknown>, successText?: string): Promise<void>;
  loadAppState(repository?: Repository | null, force?: boolean): Promise<void>;
  refreshReminderState(): Promise<AppState>;
  completePrompt(status: ActivityStatus): Promise<void>;
  newActivityDraft(): void;
  newMoveDraft(): void;
  signOutAction(): Promise<void>;
}

export type ShellPage = (props: ShellPageProps) => React.ReactNode;
