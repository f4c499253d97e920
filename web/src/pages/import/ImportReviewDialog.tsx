import type { FormEvent } from 'react';
import { Modal } from '../../app/Modal';
import type { ShellDialogProps } from '../../app/accountWrites';
import { failedAfterDoing } from '../../app/useBusyRunner';
import type { ImportPreview } from '../../cloud/cloudContract';
import { AppButton } from '../../ui/AppButton';

export function importedText(written: number): string {
  return `${written} records imported.`;
}

export interface ImportReviewDialogProps extends ShellDialogProps {
  preview: ImportPreview;
}

/** What the chosen export would add, and the confirmation that writes it. */
export function ImportReviewDialog({ preview, busy, errorText, onClose, repository, runBusy }: ImportReviewDialogProps) {
  const { person } = preview;

  async function confirm(event: FormEvent<HTMLFormElement>): Promise<void> {
    event.preventDefault();
    let written: number | null = null;
    let stored = 0;
    await runBusy(async () => {
      try {
        written = await repository.import(preview, (added) => (stored += added));
      } catch (failure) {
        if (stored === 0) throw failure;
        // What was stored is said, with why the rest was not; choosing the file again offers only the rest.
        onClose();
        throw failedAfterDoing(failure, importedText(stored));
      }
      onClose();
    });
    // The status names the count the import answered, known only once it ends.
    if (written !== null) await runBusy(async () => undefined, importedText(written));
  }

  return (
    <Modal title="Review your Slatebook import" onClose={onClose} error={errorText}>
      <p>
        This export belongs to <strong>{person.name || person.email}</strong> ({person.email}).
      </p>
      <div className="import-counts">
        <div>
          <strong>{preview.exercises.length}</strong>
          <span> moves</span>
        </div>
        <div>
          <strong>{preview.activities.length}</strong>
          <span> history records</span>
        </div>
      </div>
      <p>
        {preview.duplicates} already present. Disabled moves and skipped activities stay that way. Your day will not start
        automatically.
      </p>
      <form onSubmit={(event) => void confirm(event)}>
        <label className="checkbox">
          <input type="checkbox" required />
          This is my history and I want to add it to this account.
        </label>
        <AppButton appearance="primary" type="submit" disabled={busy}>
          {busy ? 'Importing…' : 'Import my history'}
        </AppButton>
      </form>
    </Modal>
  );
}
