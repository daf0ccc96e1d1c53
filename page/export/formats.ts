// The formats the export dialog offers, in the order of its rows: what each is called, the name
// the save dialog suggests and the filter it shows.
import { BookOpen, Download, File, FileCode, FileText, FileType, Scroll, type LucideIcon } from 'lucide-react';
import type { FileFilter } from '@/lib/bridge';

export type StoryFormatId = 'txt' | 'docx' | 'pdf' | 'epub' | 'md' | 'odt' | 'manuscript';
export type ExportFormatId = StoryFormatId | 'backup';

export interface ExportFormat {
  id: ExportFormatId;
  label: string;
  description: string;
  icon: LucideIcon;
  filter: FileFilter;
  /** Story formats need an open story; the backup holds the whole library. */
  needsStory: boolean;
  /** Appended to the story title for the suggested file name (story formats). */
  suffix: string;
}

export const exportFormats: readonly ExportFormat[] = [
  {
    id: 'txt',
    label: 'Plain Text (.txt)',
    description: 'Simple text with scene breaks',
    icon: FileText,
    filter: { name: 'Text', extensions: ['txt'] },
    needsStory: true,
    suffix: '.txt',
  },
  {
    id: 'docx',
    label: 'Word Document (.docx)',
    description: 'Formatted Word document',
    icon: File,
    filter: { name: 'Word Document', extensions: ['docx'] },
    needsStory: true,
    suffix: '.docx',
  },
  {
    id: 'pdf',
    label: 'PDF (.pdf)',
    description: 'Print-ready PDF',
    icon: BookOpen,
    filter: { name: 'PDF', extensions: ['pdf'] },
    needsStory: true,
    suffix: '.pdf',
  },
  {
    id: 'epub',
    label: 'EPUB (.epub)',
    description: 'E-reader format',
    icon: BookOpen,
    filter: { name: 'EPUB', extensions: ['epub'] },
    needsStory: true,
    suffix: '.epub',
  },
  {
    id: 'md',
    label: 'Markdown (.md)',
    description: 'Plain Markdown for other tools',
    icon: FileCode,
    filter: { name: 'Markdown', extensions: ['md'] },
    needsStory: true,
    suffix: '.md',
  },
  {
    id: 'odt',
    label: 'OpenDocument (.odt)',
    description: 'OpenDocument for LibreOffice',
    icon: FileType,
    filter: { name: 'OpenDocument Text', extensions: ['odt'] },
    needsStory: true,
    suffix: '.odt',
  },
  {
    id: 'manuscript',
    label: 'Manuscript (.docx)',
    description: 'Standard manuscript format, double-spaced',
    icon: Scroll,
    filter: { name: 'Word Document', extensions: ['docx'] },
    needsStory: true,
    suffix: ' - Manuscript.docx',
  },
  {
    id: 'backup',
    label: 'Full Backup (.zip)',
    description: 'All stories as JSON archive',
    icon: Download,
    filter: { name: 'ZIP Archive', extensions: ['zip'] },
    needsStory: false,
    suffix: '.zip',
  },
];

export const backupFilter: FileFilter = { name: 'ZIP Archive', extensions: ['zip'] };

/** "velnor-backup-" and the UTC date of `now` as YYYY-MM-DD, then ".zip". */
export function backupFileName(now: Date): string {
  return `velnor-backup-${now.toISOString().slice(0, 10)}.zip`;
}

/**
 * The bare file name the save dialog suggests. The title is kept exactly as stored: the save
 * dialog lets the writer change whatever the file system does not accept.
 */
export function suggestedFileName(format: ExportFormat, storyTitle: string, now: Date): string {
  return format.id === 'backup' ? backupFileName(now) : storyTitle + format.suffix;
}
