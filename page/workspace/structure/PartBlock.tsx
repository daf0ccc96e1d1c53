import { Layers, Pencil, Plus, Trash } from 'lucide-react';
import { useState } from 'react';
import type { Part } from '@/lib/records';
import { IconButton } from '@/ui';
import { ChapterBlock } from './ChapterBlock';
import { fillerRow, partRow } from './chapter-preview';
import { DropArea } from './DropArea';
import { useNavigator } from './navigator-context';
import { RenameField } from './RenameField';
import { createChapter, deletePart, renamePart } from './structure-actions';
import type { DrawnPart } from './navigator-window';

/** A part's row and, indented below it, its chapters (or the area to drop the first one in). */
export function PartBlock({ drawn, parts }: { drawn: DrawnPart; parts: Part[] }) {
  const { storyId, shiftOf, dragKind } = useNavigator();
  const [renaming, setRenaming] = useState(false);
  const { node, posInSet, setSize } = drawn;
  const { part, chapters } = node;
  // While a chapter is dragged the heading and the empty part's area move with the preview.
  const moved = (row: string) => {
    const shift = shiftOf(row);
    return {
      transform: shift ? `translate3d(0, ${shift}px, 0)` : undefined,
      transition: dragKind === 'chapter' ? 'transform 200ms ease' : undefined,
    };
  };
  return (
    <div
      className="mt-2"
      role="listitem"
      aria-posinset={posInSet}
      aria-setsize={setSize}
      data-testid="part-block"
      data-part-id={part.id}
    >
      <div
        className="group/part relative flex h-8 items-center gap-1.5 rounded-md px-1 hover:bg-gray-100 dark:hover:bg-gray-800"
        style={moved(partRow(part.id))}
        data-row={partRow(part.id)}
      >
        <Layers size={14} className="shrink-0 text-indigo-500 dark:text-indigo-400" />
        {renaming ? (
          <RenameField label="Part title" initial={part.title} onSave={(t) => renamePart(part, t)} onDone={() => setRenaming(false)} />
        ) : (
          <span
            className="min-w-0 flex-1 truncate text-[11px] font-semibold uppercase tracking-wider text-gray-600 dark:text-gray-300"
            onDoubleClick={() => setRenaming(true)}
            data-testid="part-title"
          >
            {part.title}
          </span>
        )}
        {!renaming && (
          <div className="hidden shrink-0 items-center group-hover/part:flex group-focus-within/part:flex">
            <IconButton tooltip="Add chapter to part" className="p-0.5" onClick={() => createChapter(storyId, part.id)}>
              <Plus size={13} />
            </IconButton>
            <IconButton tooltip="Rename part" className="p-0.5" onClick={() => setRenaming(true)}>
              <Pencil size={12} />
            </IconButton>
            <IconButton tooltip="Delete part" danger className="p-0.5" onClick={() => deletePart(part)}>
              <Trash size={12} />
            </IconButton>
          </div>
        )}
      </div>
      <div
        role={chapters.length > 0 ? 'list' : undefined}
        aria-label={chapters.length > 0 ? `Chapters of ${part.title}` : undefined}
        className="ml-[7px] border-l border-gray-200 pl-[5px] dark:border-gray-700/70"
      >
        {chapters.length > 0 ? (
          drawn.chapters.map((slot) =>
            slot.kind === 'gap' ? (
              <div key={slot.key} aria-hidden style={{ height: slot.height }} />
            ) : (
              <ChapterBlock key={slot.key} drawn={slot.item} parts={parts} />
            ),
          )
        ) : (
          <div className="py-0.5 pl-1" style={moved(fillerRow(part.id))} data-row={fillerRow(part.id)}>
            <DropArea target={{ kind: 'part-area', id: part.id }} accepts="chapter" />
            <button
              type="button"
              onClick={() => createChapter(storyId, part.id)}
              className="mt-1 px-1 text-xs italic text-gray-400 transition-colors hover:text-indigo-600 dark:text-gray-500 dark:hover:text-indigo-400"
            >
              + Add a chapter
            </button>
          </div>
        )}
      </div>
    </div>
  );
}
