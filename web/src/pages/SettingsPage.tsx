import type { ShellPageProps } from '../app/pageProps';
import { ClarityPanel } from './settings/ClarityPanel';
import { ConnectionsPanel } from './connections/ConnectionsPanel';
import { ImportPanel } from './import/ImportPanel';
import { preferencesKey } from './settings/preferencesKey';
import { RemindersPanel } from './settings/RemindersPanel';
import { RhythmPanel } from './settings/RhythmPanel';

export { ImportReviewDialog } from './import/ImportReviewDialog';

export function SettingsPage(props: ShellPageProps) {
  return (
    <div className="settings-grid">
      <ConnectionsPanel />
      <RhythmPanel key={preferencesKey(props.appState.preferences)} {...props} />
      <RemindersPanel {...props} />
      <ImportPanel {...props} />
      <ClarityPanel {...props} />
    </div>
  );
}
