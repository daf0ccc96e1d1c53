// The story dialog's fields and what submitting them does, apart from the screen.
import type { Story, StoryFields } from '@/lib/records';
import { addTag } from './tags';

export interface StoryForm {
  title: string;
  genre: string;
  status: string;
  synopsis: string;
  target: string;
  /** A language tag, or empty for the writer's own languages. */
  language: string;
  /** An ISO date, or empty for no deadline. */
  deadline: string;
  /** The weekdays written on, Monday the lowest bit. */
  writingDays: number;
  tags: string[];
  /** Text typed into the tag field and not yet entered. */
  tagEntry: string;
}

export const NANOWRIMO_TARGET = '50000';

export function emptyStoryForm(): StoryForm {
  return { title: '', genre: '', status: 'drafting', synopsis: '', target: '', language: '', deadline: '', writingDays: 127, tags: [], tagEntry: '' };
}

export function storyFormOf(story: Story): StoryForm {
  return {
    title: story.title,
    genre: story.genre ?? '',
    status: story.status ?? 'drafting',
    synopsis: story.synopsis ?? '',
    target: story.target_words == null ? '' : String(story.target_words),
    language: story.language ?? '',
    deadline: story.deadline ?? '',
    writingDays: story.writing_days ?? 127,
    tags: [...story.tags],
    tagEntry: '',
  };
}

/** The target text as a whole number of words, or none when empty or not a number. */
export function targetWords(text: string): number | null {
  const n = Number.parseInt(text.trim(), 10);
  return Number.isFinite(n) ? Math.max(0, n) : null;
}

/** The "NaNoWriMo" button: sets the 50,000-word goal, or clears it when already set. */
export function toggleNanowrimo(target: string): string {
  return target === NANOWRIMO_TARGET ? '' : NANOWRIMO_TARGET;
}

export interface StoryOperations {
  createStory(title: string, genre?: string | null, synopsis?: string | null): Promise<Story>;
  updateStory(id: string, fields: StoryFields): Promise<unknown>;
}

/** What one opening of the new-story dialog has made so far. */
export interface CreationAttempt {
  story: Story | null;
}

/**
 * Saves the dialog: nothing for a blank title; otherwise the pending tag entry is taken as a
 * tag, then the story is created and completed, or updated in one call. Returns whether it saved;
 * a failing step rejects and the steps after it do not run. A story created by an earlier,
 * failed attempt (kept in `attempt`) is completed rather than made a second time.
 */
export async function submitStoryForm(
  form: StoryForm,
  editing: Story | null,
  ops: StoryOperations,
  attempt: CreationAttempt = { story: null },
): Promise<boolean> {
  const title = form.title.trim();
  if (!title) return false;
  const tags = form.tagEntry ? addTag(form.tags, form.tagEntry) : form.tags;
  const target_words = targetWords(form.target);
  const existing = editing ?? attempt.story;
  if (existing) {
    await ops.updateStory(existing.id, {
      title,
      genre: form.genre || null,
      synopsis: form.synopsis || null,
      status: form.status,
      target_words,
      language: form.language,
      deadline: form.deadline,
      writing_days: form.writingDays,
      tags,
    });
    return true;
  }
  const story = await ops.createStory(title, form.genre || undefined, form.synopsis || undefined);
  attempt.story = story;
  await ops.updateStory(story.id, { tags, status: form.status, target_words, language: form.language, deadline: form.deadline, writing_days: form.writingDays });
  return true;
}
