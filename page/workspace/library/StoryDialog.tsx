import { useRef, useState, type FormEvent } from 'react';
import type { Story } from '@/lib/records';
import { library } from '@/lib/stores';
import { Button, Modal, Select, TextArea, TextField, cx } from '@/ui';
import { GENRES } from './genres';
import { languageOptions } from './languages';
import { STORY_STATUSES } from './story-status';
import {
  NANOWRIMO_TARGET,
  emptyStoryForm,
  storyFormOf,
  submitStoryForm,
  toggleNanowrimo,
  type CreationAttempt,
  type StoryForm,
} from './story-form';
import { TagField } from './TagField';
import { toggleWeekday, WEEKDAYS } from '@/lib/targets/quota-text';

const GENRE_OPTIONS = [{ value: '', label: 'Select genre…' }, ...GENRES.map((g) => ({ value: g, label: g }))];
const STATUS_OPTIONS = STORY_STATUSES.map((s) => ({ value: s.value, label: s.label }));

/** Creates a story, or edits `story` when one is given. */
export function StoryDialog({ open, onClose, story = null }: { open: boolean; onClose: () => void; story?: Story | null }) {
  return (
    <Modal open={open} onClose={onClose} title={story ? 'Edit Story' : 'New Story'}>
      <StoryDialogForm onClose={onClose} story={story} />
    </Modal>
  );
}

// Mounted afresh at each opening (the modal draws its content only while open), so the form is
// refilled before its first paint: from the story when editing, else the defaults. Refilling it
// in an effect instead left the last opening's text on screen for a moment, and keys typed then
// were added to that text.
function StoryDialogForm({ onClose, story }: { onClose: () => void; story: Story | null }) {
  const [form, setForm] = useState<StoryForm>(() => (story ? storyFormOf(story) : emptyStoryForm()));
  const [saving, setSaving] = useState(false);
  const attempt = useRef<CreationAttempt>({ story: null });

  const set = (changes: Partial<StoryForm>) => setForm((f) => ({ ...f, ...changes }));
  const nano = form.target === NANOWRIMO_TARGET;

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (saving || !form.title.trim()) return;
    setSaving(true);
    try {
      if (await submitStoryForm(form, story, library, attempt.current)) onClose();
    } catch (error) {
      console.error('[library]', (error as Error).message);
    } finally {
      setSaving(false);
    }
  }

  return (
    <form className="space-y-4" onSubmit={submit} noValidate data-testid="story-dialog">
      <TextField
        label="Title"
        placeholder="My Novel"
        value={form.title}
        onChange={(e) => set({ title: e.target.value })}
        autoFocus
        aria-required="true"
        name="title"
      />
      <div className="grid grid-cols-2 gap-3">
        <Select label="Genre" options={GENRE_OPTIONS} value={form.genre} onChange={(e) => set({ genre: e.target.value })} name="genre" />
        <Select label="Status" options={STATUS_OPTIONS} value={form.status} onChange={(e) => set({ status: e.target.value })} name="status" />
      </div>
      <TextArea
        label="Synopsis"
        placeholder="A brief description of your story…"
        rows={2}
        value={form.synopsis}
        onChange={(e) => set({ synopsis: e.target.value })}
        name="synopsis"
      />
      <div>
        <div className="flex items-end gap-2">
          <TextField
            label="Target word count"
            type="number"
            min={0}
            placeholder="e.g. 80000"
            value={form.target}
            onChange={(e) => set({ target: e.target.value })}
            name="target"
          />
          <button
            type="button"
            title="Set NaNoWriMo goal (50,000 words)"
            onClick={() => set({ target: toggleNanowrimo(form.target) })}
            className={cx(
              'h-[38px] shrink-0 rounded-lg border px-3 text-sm font-medium transition-colors',
              nano
                ? 'border-orange-300 bg-orange-50 text-orange-700 hover:bg-orange-100 dark:border-orange-500/50 dark:bg-orange-500/15 dark:text-orange-300'
                : 'border-gray-300 bg-white text-gray-600 hover:border-gray-400 hover:bg-gray-50 dark:border-gray-600 dark:bg-gray-900 dark:text-gray-300 dark:hover:bg-gray-800',
            )}
          >
            NaNoWriMo
          </button>
        </div>
        {nano && (
          <p className="mt-1.5 text-xs font-medium text-orange-700 dark:text-orange-400" data-testid="nanowrimo-line">
            🏆 NaNoWriMo mode — 50,000 words in 30 days
          </p>
        )}
      </div>
      <div className="grid grid-cols-[auto_1fr] items-end gap-3">
        <TextField
          label="Deadline"
          type="date"
          value={form.deadline}
          onChange={(e) => set({ deadline: e.target.value })}
          name="deadline"
          data-testid="story-deadline"
        />
        <fieldset data-testid="writing-days">
          <legend className="mb-1.5 block text-sm font-medium text-gray-700 dark:text-gray-300">Writing days</legend>
          <div className="flex gap-1">
            {WEEKDAYS.map((day, i) => {
              const on = (form.writingDays & (1 << i)) !== 0;
              return (
                <button
                  key={day}
                  type="button"
                  aria-pressed={on}
                  onClick={() => set({ writingDays: toggleWeekday(form.writingDays, i) })}
                  className={cx(
                    'h-[38px] min-w-0 flex-1 rounded-lg border text-xs font-medium transition-colors',
                    on
                      ? 'border-indigo-400 bg-indigo-50 text-indigo-800 dark:border-indigo-400/60 dark:bg-indigo-500/20 dark:text-indigo-100'
                      : 'border-gray-300 bg-white text-gray-600 hover:bg-gray-50 dark:border-gray-600 dark:bg-gray-900 dark:text-gray-300',
                  )}
                >
                  {day}
                </button>
              );
            })}
          </div>
        </fieldset>
      </div>
      <Select
        label="Language"
        options={languageOptions(form.language)}
        value={form.language}
        onChange={(e) => set({ language: e.target.value })}
        name="language"
      />
      <TagField
        label="Tags"
        tags={form.tags}
        entry={form.tagEntry}
        onChange={(tags, tagEntry) => set({ tags, tagEntry })}
      />
      <div className="flex justify-end gap-2 pt-2">
        <Button variant="ghost" onClick={onClose}>
          Cancel
        </Button>
        <Button variant="primary" type="submit" loading={saving}>
          {story ? 'Save changes' : 'Create story'}
        </Button>
      </div>
    </form>
  );
}
