// The formats the export dialog offers, in the order of its rows: what each is called and the
// filter the save dialog shows. The suggested file name comes from the core (export.suggestedName).
import { BookMarked, BookOpen, Download, File, FileCode, FileText, FileType, Scroll, type LucideIcon } from 'lucide-react';
import type { FileFilter } from '@/lib/bridge';

export type StoryFormatId = 'txt' | 'docx' | 'pdf' | 'book' | 'epub' | 'md' | 'odt' | 'manuscript';
export type ExportFormatId = StoryFormatId | 'backup';

export interface ExportFormat {
  id: ExportFormatId;
  label: string;
  description: string;
  icon: LucideIcon;
  filter: FileFilter;
  /** Story formats need an open story; the backup holds the whole library. */
  needsStory: boolean;
}

export const exportFormats: readonly ExportFormat[] = [
  {
    id: 'txt',
    label: 'Plain Text (.txt)',
    description: 'Simple text with scene breaks',
    icon: FileText,
    filter: { name: 'Text', extensions: ['txt'] },
    needsStory: true,
  },
  {
    id: 'docx',
    label: 'Word Document (.docx)',
    description: 'Formatted Word document',
    icon: File,
    filter: { name: 'Word Document', extensions: ['docx'] },
    needsStory: true,
  },
  {
    id: 'pdf',
    label: 'PDF (.pdf)',
    description: 'Print-ready PDF',
    icon: BookOpen,
    filter: { name: 'PDF', extensions: ['pdf'] },
    needsStory: true,
  },
  {
    id: 'book',
    label: 'Print Book (PDF)',
    description: 'Print-ready book interior',
    icon: BookMarked,
    filter: { name: 'PDF', extensions: ['pdf'] },
    needsStory: true,
  },
  {
    id: 'epub',
    label: 'EPUB (.epub)',
    description: 'E-reader format',
    icon: BookOpen,
    filter: { name: 'EPUB', extensions: ['epub'] },
    needsStory: true,
  },
  {
    id: 'md',
    label: 'Markdown (.md)',
    description: 'Plain Markdown for other tools',
    icon: FileCode,
    filter: { name: 'Markdown', extensions: ['md'] },
    needsStory: true,
  },
  {
    id: 'odt',
    label: 'OpenDocument (.odt)',
    description: 'OpenDocument for LibreOffice',
    icon: FileType,
    filter: { name: 'OpenDocument Text', extensions: ['odt'] },
    needsStory: true,
  },
  {
    id: 'manuscript',
    label: 'Manuscript (.docx)',
    description: 'Standard manuscript format, double-spaced',
    icon: Scroll,
    filter: { name: 'Word Document', extensions: ['docx'] },
    needsStory: true,
  },
  {
    id: 'backup',
    label: 'Full Backup (.zip)',
    description: 'All stories as JSON archive',
    icon: Download,
    filter: { name: 'ZIP Archive', extensions: ['zip'] },
    needsStory: false,
  },
];

export const backupFilter: FileFilter = { name: 'ZIP Archive', extensions: ['zip'] };
