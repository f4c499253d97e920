import { Modal } from '../app/Modal';
import type { ShellPageProps } from '../app/pageProps';

export function ActivityPage(_props: ShellPageProps) {
  return <div className="page-frame" />;
}

export function ActivityDialog({ editingActivity, setEditingActivity, appState, errorText }: ShellPageProps) {
  if (!editingActivity) return null;
  const stored = appState.activities.some((activity) => activity.id === editingActivity.id);
  return (
    <Modal
      title={stored ? 'Edit activity' : 'Log activity'}
      onClose={() => setEditingActivity(null)}
      error={errorText}
      children={null}
    />
  );
}
