import type { ChangeEvent } from 'react';
import type { AccountWrites } from '../../app/accountWrites';
import type { ImportPreview } from '../../cloud/cloudContract';
import { UploadIcon } from '../../ui/icons';
import { previewImportFile } from './previewImportFile';

export interface ImportPanelProps extends AccountWrites {
  busy: boolean;
  onReview: (preview: ImportPreview) => void;
}

/** Takes a work-timer export and opens its review. */
export function ImportPanel({ busy, onReview, repository, runBusy }: ImportPanelProps) {
  async function chooseFile(event: ChangeEvent<HTMLInputElement>): Promise<void> {
    const input = event.currentTarget;
    const file = input.files?.[0];
    // Cleared at once so that choosing the same file again is noticed.
    input.value = '';
    if (!file) return;
    await runBusy(async () => onReview(await previewImportFile(file, repository)));
  }

  return (
    <section className="panel import-panel">
      <div className="section-heading">
        <h2>Bring your Slatebook history</h2>
        <UploadIcon size={26} aria-hidden="true" />
      </div>
      <ol>
        <li>Update Slatebook, then open Settings → Account.</li>
        <li>Choose “Export exercise history”.</li>
        <li>Select that JSON file below and review the import.</li>
      </ol>
      <label className="file-input">
        Choose Slatebook export
        <input type="file" accept=".json,application/json" disabled={busy} onChange={(event) => void chooseFile(event)} />
      </label>
      <p className="small muted">
        Imports add records without deleting your moves. Re-importing the same history won’t create duplicates.
      </p>
    </section>
  );
}
