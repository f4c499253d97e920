import { Modal } from '../../app/Modal';
import type { ShellPageProps } from '../../app/pageProps';

// Places kept for the panels of the assistant connections and of the history
// import; each draws nothing until its panel is built.

export function ConnectionsPanelSlot(_props: ShellPageProps) {
  return null;
}

export function ImportPanelSlot(_props: ShellPageProps) {
  return null;
}

export function ImportReviewDialogSlot({ importPreview, setImportPreview, errorText }: ShellPageProps) {
  if (!importPreview) return null;
  return <Modal title="Review import" onClose={() => setImportPreview(null)} error={errorText} children={null} />;
}
