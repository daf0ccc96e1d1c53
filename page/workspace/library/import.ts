// The library's "Import…": the writer picks a manuscript and the core reads it into a new story,
// whole or not at all.
import { call, type FileFilter } from '@/lib/bridge';

export const MANUSCRIPT_FILTERS: FileFilter[] = [
  { name: 'Manuscripts (Word, OpenDocument, Markdown, plain text)', extensions: ['docx', 'odt', 'md', 'txt'] },
];

export interface ImportedStory {
  storyId: string;
  message: string;
}

/** Null when the writer cancelled the dialog; rejects with the core's message when the file was refused. */
export async function importManuscript(onPicked: () => void): Promise<ImportedStory | null> {
  const path = await call('dialog.open', { filters: MANUSCRIPT_FILTERS });
  if (typeof path !== 'string' || path === '') return null;
  onPicked();
  const result = await call('library.importManuscript', { path });
  return { storyId: result.storyId, message: result.message };
}

export function importFailedMessage(error: unknown): string {
  return `Import failed: ${error instanceof Error ? error.message : String(error)}`;
}
