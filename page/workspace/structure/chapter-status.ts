export interface ChapterStatusInfo {
  value: string;
  label: string;
  /** Colour of the 8 px dot on the chapter row. */
  dot: string;
}

/** Where a chapter stands; a new chapter starts "not_started". */
export const CHAPTER_STATUSES: ChapterStatusInfo[] = [
  { value: 'not_started', label: 'Not Started', dot: 'bg-gray-300 dark:bg-gray-500' },
  { value: 'in_progress', label: 'In Progress', dot: 'bg-blue-500' },
  { value: 'draft_done', label: 'Draft Done', dot: 'bg-indigo-500' },
  { value: 'revised', label: 'Revised', dot: 'bg-yellow-400' },
  { value: 'final', label: 'Final', dot: 'bg-green-500' },
];

const UNKNOWN: ChapterStatusInfo = { value: '', label: 'Status', dot: 'bg-gray-300 dark:bg-gray-500' };

export function chapterStatus(value: string | null | undefined): ChapterStatusInfo {
  return CHAPTER_STATUSES.find((s) => s.value === value) ?? UNKNOWN;
}
