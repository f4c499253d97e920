import { ActivityDialog, ActivityPage } from '../pages/ActivityPage';
import { MoveDialog, MyMovesPage } from '../pages/MyMovesPage';
import { ImportReviewDialog, SettingsPage } from '../pages/SettingsPage';
import { DayActionDialog, TodayPage } from '../pages/TodayPage';
import type { PageName, ShellPage } from './pageProps';

export const pageComponents: Record<PageName, ShellPage> = {
  Today: TodayPage,
  'My moves': MyMovesPage,
  Activity: ActivityPage,
  Settings: SettingsPage,
};

// Rendered by the shell in this order; each draws nothing while its state is empty.
export const shellDialogs: readonly ShellPage[] = [DayActionDialog, MoveDialog, ActivityDialog, ImportReviewDialog];
