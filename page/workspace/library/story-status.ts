import type { BadgeVariant } from '@/ui';

export interface StoryStatusInfo {
  value: string;
  label: string;
  badge: BadgeVariant;
  /** Colour of the status dot on the dashboard. */
  dot: string;
}

/** A story's stage, in the order a story goes through them. */
export const STORY_STATUSES: StoryStatusInfo[] = [
  { value: 'idea', label: 'Idea', badge: 'default', dot: 'bg-gray-300 dark:bg-gray-500' },
  { value: 'drafting', label: 'Drafting', badge: 'info', dot: 'bg-blue-300 dark:bg-blue-400' },
  { value: 'first_draft', label: 'First Draft', badge: 'info', dot: 'bg-indigo-300 dark:bg-indigo-400' },
  { value: 'revising', label: 'Revising', badge: 'warning', dot: 'bg-yellow-300 dark:bg-yellow-400' },
  { value: 'editing', label: 'Editing', badge: 'warning', dot: 'bg-orange-300 dark:bg-orange-400' },
  { value: 'complete', label: 'Complete', badge: 'success', dot: 'bg-green-300 dark:bg-green-400' },
  { value: 'published', label: 'Published', badge: 'success', dot: 'bg-emerald-300 dark:bg-emerald-400' },
];

const UNKNOWN: StoryStatusInfo = { value: '', label: '', badge: 'default', dot: 'bg-gray-400 dark:bg-gray-500' };

/** The status's label and colours; an unknown status has no label and a mid-grey dot. */
export function storyStatus(value: string | null | undefined): StoryStatusInfo {
  return STORY_STATUSES.find((s) => s.value === value) ?? UNKNOWN;
}
