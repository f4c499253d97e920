import type { ShellPageProps } from '../app/pageProps';
import { ClarityPanel } from './settings/ClarityPanel';
import { ConnectionsPanelSlot, ImportPanelSlot } from './settings/panelSlots';
import { RemindersPanel } from './settings/RemindersPanel';
import { RhythmPanel } from './settings/RhythmPanel';

export { ImportReviewDialogSlot as ImportReviewDialog } from './settings/panelSlots';

export function SettingsPage(props: ShellPageProps) {
  return (
    <div className="settings-grid">
      <ConnectionsPanelSlot {...props} />
      <RhythmPanel key={JSON.stringify(props.appState.preferences)} {...props} />
      <RemindersPanel {...props} />
      <ImportPanelSlot {...props} />
      <ClarityPanel {...props} />
    </div>
  );
}
