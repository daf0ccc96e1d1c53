// One export as the dialog runs it: ask where to save, then let the core build and write the
// file. The core reads the story, its structure, characters and locations and the stored
// preferences from the database at that moment, so a story exported from its card in the library
// (never opened since start) gets its detail lines too, and a backup holds every story's
// chapters and scenes whichever story is open.
import { call } from '@/lib/bridge';
import type { Story } from '@/lib/records';
import { alertMessage } from '@/ui';
import type { ExportFormat, StoryFormatId } from './formats';

export interface ExportRequest {
  /** The chapters to export (ignored by the backup); every chapter when not given. */
  chapterIds?: string[];
}

/**
 * Runs `format` for `story` (ignored by the backup). Resolves true when a file was written and
 * false when there was nothing to do or the writer cancelled the save dialog; rejects with the
 * core's message when building or writing failed.
 */
export async function exportFormat(format: ExportFormat, story: Story | null, { chapterIds }: ExportRequest = {}): Promise<boolean> {
  if (format.needsStory && !story) return false;
  // The core names the file as the command line does: the title as stored and the format's
  // suffix, or the backup's UTC day.
  const defaultPath = await call(
    'export.suggestedName',
    format.id === 'backup' ? { format: 'backup' } : { format: format.id as StoryFormatId, storyId: story!.id },
  );
  const path = await call('dialog.save', { defaultPath, filters: [format.filter] });
  if (!path) return false;
  if (format.id === 'backup') await call('backup.export', { path });
  else
    await call('export.run', {
      storyId: story!.id,
      format: format.id as StoryFormatId,
      path,
      ...(chapterIds ? { chapterIds } : {}),
    });
  return true;
}

export function exportFailedMessage(error: unknown): string {
  return `Export failed: ${error instanceof Error ? error.message : String(error)}`;
}

/** As `exportFormat`, telling the writer in a message box when the export failed. */
export async function exportOrReport(format: ExportFormat, story: Story | null, request?: ExportRequest): Promise<boolean> {
  try {
    return await exportFormat(format, story, request);
  } catch (error) {
    console.error('[export]', format.id, error instanceof Error ? error.message : error);
    await alertMessage(exportFailedMessage(error)).catch(() => null);
    return false;
  }
}
