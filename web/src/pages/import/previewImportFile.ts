import type { Repository } from '../../cloud/cloudContract';
import { mapImport, type ImportPreview } from '../../domain/import/mapImport';

export const maxImportBytes = 50 * 1024 * 1024;
export const importTooLargeText = 'Choose an export smaller than 50 MB.';

/** The part of a chosen file that the import reads. */
export interface ChosenFile {
  readonly size: number;
  text(): Promise<string>;
}

/**
 * What importing the chosen export would add, measured against the account as
 * stored now. The size is checked before anything is read, so an oversized
 * file never reaches memory.
 */
export async function previewImportFile(file: ChosenFile, repository: Pick<Repository, 'load'>): Promise<ImportPreview> {
  if (file.size > maxImportBytes) throw new Error(importTooLargeText);
  const state = await repository.load(true);
  const parsed: unknown = JSON.parse(await file.text());
  return mapImport(parsed, state);
}
