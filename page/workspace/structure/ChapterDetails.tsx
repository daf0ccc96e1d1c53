import { useEffect, useState, type ReactNode } from 'react';
import { useCloseHook } from '@/lib/close-hooks';
import type { Chapter, Part } from '@/lib/records';
import { library } from '@/lib/stores';
import { chapterTargetOf } from '@/lib/targets/chapter-target';
import { Select, cx } from '@/ui';
import { CHAPTER_STATUSES } from './chapter-status';
import { renameChapter } from './structure-actions';

const fieldClass = cx(
  'block w-full rounded-md border border-gray-200 bg-white px-2 py-1 text-xs text-gray-900 placeholder:text-gray-400',
  'focus:border-indigo-500 focus:outline-none focus:ring-2 focus:ring-indigo-500/25',
  'dark:border-gray-700 dark:bg-gray-900 dark:text-gray-100 dark:placeholder:text-gray-500',
);

function Labelled({ label, children }: { label: string; children: ReactNode }) {
  return (
    <label className="block">
      <span className="mb-1 block text-[10px] font-semibold uppercase tracking-wider text-gray-400 dark:text-gray-500">
        {label}
      </span>
      {children}
    </label>
  );
}

function targetText(target: number | undefined): string {
  return target && target > 0 ? String(target) : '';
}

function quietly(work: Promise<unknown>) {
  work.catch((error: Error) => console.error('[structure]', error.message));
}

/** A chapter's title, status, part and private notes, saved as they are left or chosen. */
export function ChapterDetails({ chapter, parts }: { chapter: Chapter; parts: Part[] }) {
  const [title, setTitle] = useState(chapter.title);
  const [notes, setNotes] = useState(chapter.notes ?? '');
  const [target, setTarget] = useState(targetText(chapter.target_words));
  useEffect(() => setTarget(targetText(chapter.target_words)), [chapter.target_words]);
  const targetToSave = () => {
    const next = chapterTargetOf(target);
    return next !== (chapter.target_words ?? 0) ? { target_words: next } : null;
  };
  // Changes made elsewhere (a rename, a sync) show here.
  useEffect(() => setTitle(chapter.title), [chapter.title]);
  useEffect(() => setNotes(chapter.notes ?? ''), [chapter.notes]);

  const saveTitle = () => {
    if (!renameChapter(chapter, title)) setTitle(chapter.title);
  };
  const notesToSave = () => {
    const next = notes === '' ? null : notes;
    return next !== (chapter.notes ?? null) ? { notes: next } : null;
  };

  // The window closing while a field still has the keyboard focus saves it as leaving would.
  useCloseHook(async () => {
    const writes: Promise<unknown>[] = [];
    const trimmed = title.trim();
    if (trimmed && trimmed !== chapter.title) writes.push(library.updateChapter(chapter.id, { title: trimmed }));
    const changedNotes = notesToSave();
    if (changedNotes) writes.push(library.updateChapter(chapter.id, changedNotes));
    const changedTarget = targetToSave();
    if (changedTarget) writes.push(library.updateChapter(chapter.id, changedTarget));
    await Promise.all(writes);
  });

  return (
    <div
      className="mb-1 ml-5 mr-1 mt-0.5 space-y-2.5 rounded-lg border border-gray-100 bg-gray-50 p-2.5 dark:border-gray-700/60 dark:bg-gray-800/60"
      data-testid="chapter-details"
    >
      <Labelled label="Title">
        <input
          className={fieldClass}
          value={title}
          onChange={(e) => setTitle(e.target.value)}
          onBlur={saveTitle}
          onKeyDown={(e) => {
            if (e.key === 'Enter') {
              e.preventDefault();
              e.currentTarget.blur();
            }
          }}
          name="chapter-title"
        />
      </Labelled>
      <Labelled label="Status">
        <Select
          compact
          options={[
            ...(CHAPTER_STATUSES.some((s) => s.value === chapter.status) ? [] : [{ value: chapter.status ?? '', label: '—' }]),
            ...CHAPTER_STATUSES,
          ]}
          value={chapter.status ?? ''}
          onChange={(e) => quietly(library.updateChapter(chapter.id, { status: e.target.value }))}
          name="chapter-status"
        />
      </Labelled>
      {parts.length > 0 && (
        <Labelled label="Part">
          <Select
            compact
            options={[{ value: '', label: 'No part (standalone)' }, ...parts.map((p) => ({ value: p.id, label: p.title }))]}
            value={chapter.part_id && parts.some((p) => p.id === chapter.part_id) ? chapter.part_id : ''}
            onChange={(e) => quietly(library.updateChapter(chapter.id, { part_id: e.target.value || null }))}
            name="chapter-part"
          />
        </Labelled>
      )}
      <Labelled label="Word target">
        <input
          className={fieldClass}
          type="number"
          min={0}
          inputMode="numeric"
          placeholder="None"
          value={target}
          onChange={(e) => setTarget(e.target.value)}
          onBlur={() => {
            const changedTarget = targetToSave();
            if (changedTarget) quietly(library.updateChapter(chapter.id, changedTarget));
            else setTarget(targetText(chapter.target_words));
          }}
          onKeyDown={(e) => {
            if (e.key === 'Enter') {
              e.preventDefault();
              e.currentTarget.blur();
            }
          }}
          name="chapter-target"
        />
      </Labelled>
      <Labelled label="Notes">
        <textarea
          className={cx(fieldClass, 'resize-none')}
          rows={3}
          value={notes}
          placeholder="Private chapter notes…"
          onChange={(e) => setNotes(e.target.value)}
          onBlur={() => {
            const changedNotes = notesToSave();
            if (changedNotes) quietly(library.updateChapter(chapter.id, changedNotes));
          }}
          name="chapter-notes"
        />
      </Labelled>
    </div>
  );
}
