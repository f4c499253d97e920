import type { AccountWrites } from '../app/accountWrites';
import type { ShellServices } from '../app/shellServices';
import type { ImportPreview } from '../cloud/cloudContract';
import type { AppState } from '../domain/records';
import { ClarityPanel } from './settings/ClarityPanel';
import { ConnectionsPanel } from './connections/ConnectionsPanel';
import { ImportPanel } from './import/ImportPanel';
import { RemindersPanel } from './settings/RemindersPanel';
import { RhythmPanel } from './settings/RhythmPanel';

export { ImportReviewDialog } from './import/ImportReviewDialog';

export interface SettingsPageProps extends AccountWrites {
  appState: AppState;
  busy: boolean;
  email: string | null;
  /** What the page's error line says now. */
  pageErrorText: string;
  plannedExercise: ShellServices['plannedExercise'];
  replanReminder: () => Promise<void>;
  onReviewImport: (preview: ImportPreview) => void;
  onSignOut: () => void;
}

export function SettingsPage(props: SettingsPageProps) {
  const { appState, busy, email, pageErrorText, plannedExercise, replanReminder, onReviewImport, onSignOut, repository, runBusy } = props;
  return (
    <div className="settings-grid">
      <ConnectionsPanel pageErrorText={pageErrorText} />
      <RhythmPanel
        appState={appState}
        busy={busy}
        plannedExercise={plannedExercise}
        repository={repository}
        runBusy={runBusy}
      />
      <RemindersPanel busy={busy} runBusy={runBusy} replanReminder={replanReminder} />
      <ImportPanel busy={busy} onReview={onReviewImport} repository={repository} runBusy={runBusy} />
      <ClarityPanel email={email} onSignOut={onSignOut} />
    </div>
  );
}
