import { Modal } from '../app/Modal';
import type { ShellPageProps } from '../app/pageProps';

export function MyMovesPage(_props: ShellPageProps) {
  return <div className="page-frame" />;
}

export function MoveDialog({ editingMove, setEditingMove, appState, errorText }: ShellPageProps) {
  if (!editingMove) return null;
  const stored = appState.exercises.some((move) => move.id === editingMove.id);
  return (
    <Modal title={stored ? 'Edit move' : 'Add a move'} onClose={() => setEditingMove(null)} error={errorText} children={null} />
  );
}
