import { useDroppable } from '@dnd-kit/core';
import { SortableContext, useSortable, verticalListSortingStrategy } from '@dnd-kit/sortable';
import { CSS } from '@dnd-kit/utilities';
import { useEffect, useRef, type ReactNode } from 'react';
import { ChevronDown, ChevronRight, ChevronUp, GripVertical, Plus, Trash } from 'lucide-react';
import type { Part } from '@/lib/records';
import { chapterTargetProgress } from '@/lib/targets/chapter-target';
import { IconButton, cx, formatWordCount } from '@/ui';
import { chapterRow } from './chapter-preview';
import { chapterStatus } from './chapter-status';
import { ChapterDetails } from './ChapterDetails';
import { DropArea } from './DropArea';
import { sceneListId, useNavigator } from './navigator-context';
import { SceneRow } from './SceneRow';
import { createScene, deleteChapter } from './structure-actions';
import type { DrawnChapter } from './navigator-window';

/** A chapter row with its details and its scenes; the whole block is what moves when it is dragged. */
export function ChapterBlock({ drawn, parts }: { drawn: DrawnChapter; parts: Part[] }) {
  const nav = useNavigator();
  const { node, posInSet, setSize } = drawn;
  const { chapter, scenes } = node;
  const { attributes, listeners, setNodeRef, setActivatorNodeRef, transform, transition, isDragging, isOver } = useSortable({
    id: chapter.id,
    data: { drag: { kind: 'chapter', id: chapter.id }, target: { kind: 'chapter', id: chapter.id } },
    disabled: { draggable: false, droppable: nav.dragKind === 'scene' },
  });
  // While a scene is dragged, the chapter's row takes it in as the chapter's first scene.
  const head = useDroppable({
    id: `chapter-row-${chapter.id}`,
    data: { target: { kind: 'chapter', id: chapter.id } },
    disabled: nav.dragKind !== 'scene',
  });
  const collapsed = nav.isCollapsed(chapter.id);
  const details = nav.detailsOpen(chapter.id);
  const status = chapterStatus(chapter.status);
  const progress = chapterTargetProgress(chapter.word_count, chapter.target_words);
  const sceneTarget = head.isOver && !scenes.some((s) => s.id === head.active?.id);
  // The dragged chapter follows the pointer; the others stand where the drop will put them.
  const shift = nav.shiftOf(chapterRow(chapter.id));
  const style = isDragging
    ? { transform: CSS.Translate.toString(transform) }
    : { transform: shift ? `translate3d(0, ${shift}px, 0)` : undefined, transition: nav.dragKind === 'chapter' ? 'transform 200ms ease' : transition };

  return (
    <div
      ref={setNodeRef}
      style={style}
      className={cx(
        'relative rounded-md',
        // Lifted above the rows it passes, as readable as where it stood.
        isDragging && 'z-10 bg-white shadow-lg ring-1 ring-indigo-200 dark:bg-gray-900 dark:ring-indigo-500/40',
      )}
      role="listitem"
      aria-posinset={posInSet}
      aria-setsize={setSize}
      data-testid="chapter-block"
      data-chapter-id={chapter.id}
      data-row={chapterRow(chapter.id)}
      data-drop-over={(isOver && nav.dragKind === 'chapter') || undefined}
    >
      <div
        ref={head.setNodeRef}
        className={cx(
          'group/chapter flex h-8 items-center gap-0.5 rounded-md pr-1 transition-colors',
          sceneTarget
            ? 'bg-indigo-50 ring-1 ring-inset ring-indigo-300 dark:bg-indigo-500/10 dark:ring-indigo-500/50'
            : !isDragging && 'hover:bg-gray-100 dark:hover:bg-gray-800',
        )}
        data-testid="chapter-row"
        data-drop-over={head.isOver || undefined}
      >
        <button
          ref={setActivatorNodeRef}
          type="button"
          {...attributes}
          {...listeners}
          aria-label={`Move chapter ${chapter.title}`}
          onClick={(event) => event.stopPropagation()}
          className="flex h-6 w-4 shrink-0 cursor-grab items-center justify-center rounded text-gray-300 opacity-0 transition-opacity hover:text-gray-500 focus-visible:opacity-100 focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-indigo-500 group-hover/chapter:opacity-100 active:cursor-grabbing dark:text-gray-600 dark:hover:text-gray-400"
          data-testid="chapter-grip"
        >
          <GripVertical size={12} />
        </button>
        <button
          type="button"
          aria-label={collapsed ? 'Show scenes' : 'Hide scenes'}
          aria-expanded={!collapsed}
          onClick={() => nav.toggleCollapsed(chapter.id)}
          className="flex h-5 w-5 shrink-0 items-center justify-center rounded text-gray-400 hover:bg-gray-200 hover:text-gray-700 dark:hover:bg-gray-700 dark:hover:text-gray-200"
          data-testid="chapter-collapse"
        >
          {collapsed ? <ChevronRight size={14} /> : <ChevronDown size={14} />}
        </button>
        <button
          type="button"
          onClick={() => nav.toggleDetails(chapter.id)}
          className="min-w-0 flex-1 truncate pl-1 text-left text-[13px] font-medium text-gray-800 dark:text-gray-200"
          data-testid="chapter-title"
        >
          {chapter.title}
        </button>
        <span
          title={status.label}
          className={cx('mx-1 h-2 w-2 shrink-0 rounded-full', status.dot)}
          data-testid="chapter-status-dot"
        />
        <span className="shrink-0 text-[11px] tabular-nums text-gray-400 dark:text-gray-500" data-testid="chapter-words">
          {formatWordCount(chapter.word_count ?? 0)}
        </span>
        {progress && (
          <span
            role="progressbar"
            aria-label={`Chapter target: ${progress.label}`}
            aria-valuemin={0}
            aria-valuemax={100}
            aria-valuenow={progress.percent}
            title={`Target: ${progress.label}`}
            className="ml-1 h-1 w-6 shrink-0 overflow-hidden rounded-full bg-gray-200 dark:bg-gray-700"
            data-testid="chapter-target"
          >
            <span
              className={cx('block h-full rounded-full', progress.reached ? 'bg-green-500' : 'bg-indigo-500')}
              style={{ width: `${progress.percent}%` }}
            />
          </span>
        )}
        <div className="ml-0.5 flex shrink-0 items-center">
          <IconButton
            tooltip="Add scene"
            onClick={() => {
              nav.toggleCollapsed(chapter.id, false);
              createScene(nav.storyId, chapter.id);
            }}
            className="hidden p-0.5 group-hover/chapter:inline-flex group-focus-within/chapter:inline-flex"
          >
            <Plus size={13} />
          </IconButton>
          <IconButton
            tooltip="Chapter details"
            active={details}
            onClick={() => nav.toggleDetails(chapter.id)}
            className={cx('p-0.5', details ? 'inline-flex' : 'hidden group-hover/chapter:inline-flex group-focus-within/chapter:inline-flex')}
          >
            {details ? <ChevronUp size={13} /> : <ChevronDown size={13} />}
          </IconButton>
          <IconButton
            tooltip="Delete chapter"
            danger
            onClick={() => deleteChapter(chapter)}
            className="hidden p-0.5 group-hover/chapter:inline-flex group-focus-within/chapter:inline-flex"
          >
            <Trash size={12} />
          </IconButton>
        </div>
      </div>
      {details && (
        <MeasuredDetails chapterId={chapter.id}>
          <ChapterDetails chapter={chapter} parts={parts} />
        </MeasuredDetails>
      )}
      {!collapsed &&
        (scenes.length > 0 ? (
          <div role="list" aria-label={`Scenes of ${chapter.title}`} className="ml-2 border-l border-gray-200 pl-2 dark:border-gray-700/70">
            <SortableContext
              id={sceneListId(chapter.id)}
              items={drawn.scenes.flatMap((s) => (s.kind === 'item' && nav.isLive(s.key) ? [s.key] : []))}
              strategy={verticalListSortingStrategy}
            >
              {drawn.scenes.map((slot) =>
                slot.kind === 'gap' ? (
                  <div key={slot.key} aria-hidden style={{ height: slot.height }} />
                ) : (
                  <SceneRow key={slot.key} scene={slot.item.scene} posInSet={slot.item.posInSet} setSize={scenes.length} />
                ),
              )}
            </SortableContext>
          </div>
        ) : (
          <div className="mb-1 ml-2 border-l border-gray-200 pb-0.5 pl-2 pt-0.5 dark:border-gray-700/70">
            <DropArea target={{ kind: 'chapter-area', id: chapter.id }} accepts="scene" />
            <button
              type="button"
              onClick={() => createScene(nav.storyId, chapter.id)}
              className="mt-1 px-1 text-xs italic text-gray-400 transition-colors hover:text-indigo-600 dark:text-gray-500 dark:hover:text-indigo-400"
            >
              + Add a scene
            </button>
          </div>
        ))}
    </div>
  );
}

/** The details panel, whose height the navigator keeps for when the chapter is not drawn. */
function MeasuredDetails({ chapterId, children }: { chapterId: string; children: ReactNode }) {
  const { reportDetailsHeight } = useNavigator();
  const el = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const node = el.current;
    if (!node || typeof ResizeObserver === 'undefined') return;
    const ro = new ResizeObserver(() => reportDetailsHeight(chapterId, node.offsetHeight));
    ro.observe(node);
    return () => ro.disconnect();
  }, [chapterId, reportDetailsHeight]);
  return <div ref={el}>{children}</div>;
}
