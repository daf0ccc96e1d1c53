import { FolderPlus, Plus, ScrollText, Trash2, X } from 'lucide-react';
import { useEffect, useMemo, useState } from 'react';
import { call } from '@/lib/bridge';
import { bible, bibleMirror, useBible, useLibrary } from '@/lib/stores';
import { confirmThen, cx, IconButton } from '@/ui';
import { noteSaver } from './note-saver';
import {
  categoriesOf,
  categoryAfterDeleting,
  DEFAULT_CATEGORY,
  deleteCategoryQuestion,
  notesIn,
} from './world-notes-rules';

function quietly(work: Promise<unknown>): void {
  work.catch((error: Error) => console.error('[world-notes]', error.message));
}

const NEW_NOTE = 'New Note';

/** World notes by category: tabs, the category's notes, and the selected note's editor. */
export function WorldNotesPanel() {
  const storyId = useLibrary((s) => s.activeStoryId);
  const notes = useBible((s) => s.worldNotes);
  const [activeCategory, setActiveCategory] = useState(DEFAULT_CATEGORY);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [title, setTitle] = useState('');
  const [body, setBody] = useState('');

  const categories = useMemo(() => categoriesOf(notes), [notes]);
  const shown = useMemo(() => notesIn(notes, activeCategory), [notes, activeCategory]);
  const selected = notes.find((n) => n.id === selectedId) ?? null;

  // A new active category selects its first note, or none.
  useEffect(() => {
    setSelectedId(notesIn(bibleMirror.get().worldNotes, activeCategory)[0]?.id ?? null);
  }, [activeCategory]);

  // A new selection fills the editor (with a text still waiting to be saved, if any).
  useEffect(() => {
    const note = selectedId ? bibleMirror.get().worldNotes.find((n) => n.id === selectedId) : undefined;
    setTitle(note?.title ?? '');
    setBody(note ? (noteSaver.pending(note.id) ?? note.content ?? '') : '');
  }, [selectedId]);

  if (!storyId) return null;

  const createNote = async (category: string) => {
    const note = await bible.createWorldNote(storyId, { title: NEW_NOTE, category, content: '' });
    setSelectedId(note.id);
    return note;
  };

  const newCategory = async () => {
    const answer = await call('dialog.prompt', { message: 'Category name:', initial: '' });
    const name = answer?.trim();
    if (!name) return;
    await createNote(name);
    setActiveCategory(name);
  };

  const renameCategory = async (category: string) => {
    const answer = await call('dialog.prompt', { message: 'Rename category:', initial: category });
    const name = answer?.trim();
    if (!name || name === category) return;
    await bible.renameCategory(category, name);
    setActiveCategory(name);
  };

  const deleteCategory = async (category: string) => {
    const members = notesIn(notes, category);
    if (members.length && !(await call('dialog.confirm', { message: deleteCategoryQuestion(category, members.length) }))) return;
    const next = categoryAfterDeleting(categories, category);
    for (const n of members) {
      noteSaver.discard(n.id);
      await bible.deleteWorldNote(n.id);
    }
    setActiveCategory(next);
  };

  const deleteNote = (id: string) =>
    confirmThen('Delete this note?', async () => {
      noteSaver.discard(id);
      await bible.deleteWorldNote(id);
      setSelectedId((current) => (current === id ? null : current));
    });

  const saveTitle = () => {
    const text = title.trim();
    if (selected && text) quietly(bible.updateWorldNote(selected.id, { title: text }));
  };

  return (
    <aside
      className="flex h-full w-64 shrink-0 flex-col border-r border-gray-200 bg-white dark:border-gray-800 dark:bg-gray-900"
      data-testid="panel-worldnotes"
    >
      <header className="flex items-center gap-2 border-b border-gray-200 px-3 py-3 dark:border-gray-800">
        <ScrollText size={16} className="text-indigo-500" />
        <h2 className="text-sm font-bold text-gray-900 dark:text-gray-100">World Notes</h2>
        <div className="ml-auto flex gap-0.5">
          <IconButton tooltip="New category" onClick={() => quietly(newCategory())}>
            <FolderPlus size={15} />
          </IconButton>
          <IconButton tooltip="New note" onClick={() => quietly(createNote(activeCategory))}>
            <Plus size={15} />
          </IconButton>
        </div>
      </header>

      {categories.length > 0 && (
        <div className="flex shrink-0 gap-1 overflow-x-auto border-b border-gray-200 px-2 py-1.5 dark:border-gray-800" data-testid="note-tabs">
          {categories.map((c) => (
            <div key={c} className="group relative flex shrink-0 items-center">
              <button
                type="button"
                onClick={() => setActiveCategory(c)}
                onDoubleClick={() => quietly(renameCategory(c))}
                data-testid="note-tab"
                data-active={c === activeCategory || undefined}
                className={cx(
                  'whitespace-nowrap rounded-md px-2 py-1 text-xs transition-colors',
                  c === activeCategory
                    ? 'bg-indigo-50 font-medium text-indigo-700 dark:bg-indigo-500/15 dark:text-indigo-300'
                    : 'text-gray-600 hover:bg-gray-100 dark:text-gray-400 dark:hover:bg-gray-800',
                )}
              >
                {c}
              </button>
              <button
                type="button"
                title="Delete category"
                aria-label="Delete category"
                onClick={() => quietly(deleteCategory(c))}
                className="hidden h-4 w-4 items-center justify-center rounded text-gray-400 hover:text-red-600 group-hover:flex group-focus-within:flex"
                data-testid="note-tab-delete"
              >
                <X size={10} />
              </button>
            </div>
          ))}
        </div>
      )}

      <div className="max-h-[45%] shrink-0 overflow-y-auto p-1.5" data-testid="note-list">
        {shown.length === 0 ? (
          <p className="py-4 text-center text-xs italic text-gray-400 dark:text-gray-500">No notes in this category.</p>
        ) : (
          shown.map((n) => (
            <div
              key={n.id}
              role="button"
              tabIndex={0}
              onClick={() => setSelectedId(n.id)}
              onKeyDown={(e) => e.key === 'Enter' && setSelectedId(n.id)}
              data-testid="note-entry"
              data-selected={n.id === selectedId || undefined}
              className={cx(
                'group flex cursor-pointer items-center gap-1 rounded-md px-2 py-1.5 text-sm',
                n.id === selectedId
                  ? 'bg-indigo-50 text-indigo-700 dark:bg-indigo-500/15 dark:text-indigo-300'
                  : 'text-gray-700 hover:bg-gray-50 dark:text-gray-300 dark:hover:bg-gray-800/60',
              )}
            >
              <span className="min-w-0 flex-1 truncate">{n.title}</span>
              <IconButton
                tooltip="Delete note"
                danger
                className="invisible group-hover:visible"
                onClick={(e) => {
                  e.stopPropagation();
                  quietly(deleteNote(n.id));
                }}
              >
                <Trash2 size={12} />
              </IconButton>
            </div>
          ))
        )}
      </div>

      <div className="flex min-h-0 flex-1 flex-col border-t border-gray-200 dark:border-gray-800">
        {selected ? (
          <>
            <input
              value={title}
              onChange={(e) => setTitle(e.target.value)}
              onBlur={saveTitle}
              aria-label="Note title"
              className="border-b border-gray-200 bg-transparent px-3 py-2 text-sm font-medium text-gray-900 outline-none dark:border-gray-800 dark:text-gray-100"
              data-testid="note-title"
            />
            <textarea
              value={body}
              onChange={(e) => {
                setBody(e.target.value);
                noteSaver.schedule(selected.id, e.target.value);
              }}
              placeholder="Write your notes here…"
              aria-label="Note"
              className="flex-1 resize-none bg-transparent px-3 py-2 text-xs leading-relaxed text-gray-700 outline-none placeholder:text-gray-400 dark:text-gray-300"
              data-testid="note-body"
            />
          </>
        ) : (
          <p className="flex flex-1 items-center justify-center text-xs text-gray-400 dark:text-gray-500">Select a note or create one.</p>
        )}
      </div>
    </aside>
  );
}
