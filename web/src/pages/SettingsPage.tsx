import { Modal } from '../app/Modal';
import type { ShellPageProps } from '../app/pageProps';

export function SettingsPage(_props: ShellPageProps) {
  return <div className="page-frame" />;
}

export function ImportReviewDialog({ importPreview, setImportPreview, errorText }: ShellPageProps) {
  if (!importPreview) return null;
  return <Modal title="Review import" onClose={() => setImportPreview(null)} error={errorText} children={null} />;
}
