// The print book's settings as its group in the Settings tab lays them out, and how one change
// becomes the new `exportSettings` (the copyright text is its own preference, book_copyright).
import type { BookFont, BookSettings, BookTrimSize, ExportSettings } from '@/lib/records';
import { defaultExportSettings } from '@/lib/records';

export const trimSizeOptions: ReadonlyArray<{ value: BookTrimSize; label: string }> = [
  { value: '5x8', label: '5 × 8 in' },
  { value: '5.25x8', label: '5.25 × 8 in' },
  { value: '5.5x8.5', label: '5.5 × 8.5 in' },
  { value: '6x9', label: '6 × 9 in' },
  { value: '7x10', label: '7 × 10 in' },
  { value: 'a5', label: 'A5' },
  { value: 'b5', label: 'B5' },
];

export const bodyFontOptions: ReadonlyArray<{ value: BookFont; label: string }> = [
  { value: 'noto-serif', label: 'Noto Serif' },
  { value: 'liberation-serif', label: 'Liberation Serif' },
  { value: 'dejavu-serif', label: 'DejaVu Serif' },
];

export const bodySizeOptions: ReadonlyArray<{ value: string; label: string }> = [10, 11, 12, 13].map((n) => ({
  value: String(n),
  label: `${n} pt`,
}));

const defaults = defaultExportSettings.book;

/** The book settings, each field missing from older stored settings read as its default. */
export function readBook(settings: ExportSettings | null | undefined): BookSettings {
  // Stored settings written before the book existed lack the group.
  return { ...defaults, ...((settings as Partial<ExportSettings> | null | undefined)?.book ?? {}) };
}

/** The settings with one book field changed; the other fields are kept (or filled in). */
export function withBook<K extends keyof BookSettings>(settings: ExportSettings, key: K, value: BookSettings[K]): ExportSettings {
  return { ...settings, book: { ...readBook(settings), [key]: value } };
}
