import { describe, expect, it } from 'vitest';
import { defaultAppState } from '../../domain/defaults';
import { exportMove, exportWorkspace, slatebookFile, uuidOf } from '../../domain/import/testing/exportFixture';
import { ValidationError } from '../../domain/validation';
import { importTooLargeText, maxImportBytes, previewImportFile, type ChosenFile } from './previewImportFile';

const validText = JSON.stringify(slatebookFile([exportWorkspace(uuidOf(1), [exportMove(uuidOf(2))])]));

/** A file of the given size whose reading is recorded; its text is the valid export unless given. */
function chosen(size: number, text = validText) {
  const steps: string[] = [];
  const file: ChosenFile = {
    size,
    text: async () => {
      steps.push('read');
      return text;
    },
  };
  const repository = {
    load: async (force?: boolean) => {
      steps.push(`load ${force}`);
      return defaultAppState();
    },
  };
  return { file, repository, steps };
}

describe('previewing a chosen export', () => {
  it('refuses a file over 50 MB before loading or reading anything', async () => {
    const { file, repository, steps } = chosen(maxImportBytes + 1);
    await expect(previewImportFile(file, repository)).rejects.toThrow(importTooLargeText);
    expect(steps).toEqual([]);
  });

  it('takes a file of exactly 50 MB, loading the account afresh before reading it', async () => {
    const { file, repository, steps } = chosen(maxImportBytes);
    const preview = await previewImportFile(file, repository);
    expect(preview.exercises).toHaveLength(1);
    expect(steps).toEqual(['load true', 'read']);
  });

  it.each([
    ['text that is not JSON', '{"format":', SyntaxError],
    ['JSON of another shape', '[1, 2]', ValidationError],
    ['an empty file', '', SyntaxError],
  ])('fails on %s', async (_, text, failure) => {
    const { file, repository } = chosen(text.length, text);
    await expect(previewImportFile(file, repository)).rejects.toBeInstanceOf(failure);
  });
});
