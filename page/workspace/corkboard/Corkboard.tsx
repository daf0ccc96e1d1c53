import {
  DndContext,
  DragOverlay,
  KeyboardSensor,
  PointerSensor,
  useSensor,
  useSensors,
  type DragEndEvent,
  type DragOverEvent,
  type DragStartEvent,
} from '@dnd-kit/core';
import { rectSortingStrategy, SortableContext, sortableKeyboardCoordinates } from '@dnd-kit/sortable';
import { GripVertical, Layers, List } from 'lucide-react';
import { Fragment, memo, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { call } from '@/lib/bridge';
import { library, useBible, useLibrary } from '@/lib/stores';
import { chapterTargetProgress } from '@/lib/targets/chapter-target';
import { buildTree, dragAnnouncements, type ChapterNode, type DragItemReader } from '@/workspace/structure';
import { SharedIconSymbols, cx, useNearScreen } from '@/ui';
import { boardCollisions } from './board-collisions';
import { BoardCard, CardRoom, DraggedCard, GRIP_SYMBOL } from './BoardCard';
import { sceneCountLabel } from './corkboard-rules';
import { EmptyChapterDrop } from './EmptyChapterDrop';
import { statusChoices, type SceneStatusInfo } from '@/lib/scene-status';
import type { Scene } from '@/lib/records';
import { StatusFilter } from '@/lib/StatusFilter';

const nameOf = (names: Map<string, string>, id: string | null | undefined) => (id ? names.get(id) : undefined);

function quietly(work: Promise<unknown>): void {
  work.catch((error: Error) => console.error('[corkboard]', error.message));
}

type TargetRef = { kind: 'card' | 'chapter-area'; id: string };

/** Room a chapter's row opens for a card from another chapter: after the card it will follow. */
interface Room {
  after: string;
  height: number;
}

const readCardDrag: DragItemReader = {
  active: (_data, id) => ({ kind: 'scene', id: String(id) }),
  over: (data) => {
    const target = data?.target as TargetRef | undefined;
    return target ? { kind: target.kind === 'card' ? 'scene' : 'chapter-area', id: target.id } : null;
  },
};

interface Names {
  pov: Map<string, string>;
  location: Map<string, string>;
  /** The story's statuses, to name each card's. */
  statuses: SceneStatusInfo[];
}

// A status the story no longer has reads as the first, "To do".
const statusOf = (names: Names, scene: Scene) => names.statuses.find((x) => x.id === (scene.status || 'to_do')) ?? names.statuses[0];

// Chapters off screen are neither laid out nor painted (a board may hold a thousand cards),
// except the one a card is dragged from: that card moves over the others and must not be clipped.
const OFF_SCREEN_SKIPPED = '[content-visibility:auto] [contain-intrinsic-size:auto_360px]';

// Only chapters near the visible part of the board are made and take part in drags: a thousand
// cards cost far more than a frame to make, and every draggable card is drawn again on each move
// of a dragged card. Farther ones stand as empty blocks of their height until scrolled near.
const LIVE_MARGIN = '800px 0px';
// A card's width and gap, and a card's height with every line filled, for a chapter not yet seen.
const CARD_WIDTH = 192 + 12;
const CARD_HEIGHT = 150 + 12;
const HEADER_HEIGHT = 28;

function estimatedHeight(scenes: number, boardWidth: number): number {
  const perRow = Math.max(1, Math.floor((boardWidth - 48 - 16 + 12) / CARD_WIDTH));
  return HEADER_HEIGHT + 16 + Math.max(80, Math.ceil(scenes / perRow) * CARD_HEIGHT - 12);
}

// Live before the first measurement: the chapters an opened board shows at its top, by their
// estimated heights. Only these are made for the first frame; the rest near the screen follow.
function liveAtOpen(chapters: ChapterNode[], boardWidth: number): string[] {
  const ids: string[] = [];
  for (let top = 0, i = 0; i < chapters.length && top < window.innerHeight; i++) {
    ids.push(chapters[i].chapter.id);
    top += estimatedHeight(chapters[i].scenes.length, boardWidth) + 32;
  }
  return ids;
}

// The board's width, followed without reading it during a render (which would lay the page out
// before it is complete); the window's width stands for it until the board is first measured.
function useWidth(el: Element | null): number {
  const [width, setWidth] = useState(() => window.innerWidth);
  useEffect(() => {
    if (!el || typeof ResizeObserver === 'undefined') return;
    // Read once laid out, where it costs nothing.
    const observer = new ResizeObserver(() => setWidth(el.clientWidth));
    observer.observe(el);
    return () => observer.disconnect();
  }, [el]);
  return width;
}

const ChapterSection = memo(function ChapterSection({
  node,
  names,
  openSceneId,
  onOpen,
  dragSource,
  live,
  observe,
  height,
  room,
}: {
  node: ChapterNode;
  names: Names;
  openSceneId: string | null;
  onOpen: (id: string) => void;
  dragSource: boolean;
  live: boolean;
  observe: (el: Element | null, chapterId: string) => void;
  /** The height to stand at while not live. */
  height: number;
  /** Where a card dragged in from another chapter will land, if one is over this row. */
  room: Room | null;
}) {
  const items = useMemo(() => node.scenes.map((s) => s.id), [node.scenes]);
  const setRef = useCallback((el: HTMLElement | null) => observe(el, node.chapter.id), [observe, node.chapter.id]);
  const empty = node.scenes.length === 0;
  const progress = chapterTargetProgress(node.chapter.word_count, node.chapter.target_words);
  return (
    <section
      ref={setRef}
      data-testid="board-chapter"
      data-chapter-id={node.chapter.id}
      data-live={live || undefined}
      className={cx(!dragSource && OFF_SCREEN_SKIPPED)}
      style={live || empty ? undefined : { height }}
    >
      <h3 className="mb-2 flex items-center gap-2 text-sm font-medium text-gray-800 dark:text-gray-200">
        <span className="h-2 w-2 rounded-full bg-indigo-500" />
        <span data-testid="board-chapter-title">{node.chapter.title}</span>
        <span className="text-xs font-normal text-gray-400 dark:text-gray-500" data-testid="board-chapter-count">
          {sceneCountLabel(node.scenes.length)}
        </span>
        {progress && (
          <span className="ml-1 flex items-center gap-1.5 text-xs font-normal text-gray-500 dark:text-gray-400" data-testid="board-chapter-target">
            <span
              role="progressbar"
              aria-label={`Chapter target: ${progress.label}`}
              aria-valuemin={0}
              aria-valuemax={100}
              aria-valuenow={progress.percent}
              className="h-1.5 w-16 overflow-hidden rounded-full bg-gray-200 dark:bg-gray-700"
            >
              <span
                className={cx('block h-full rounded-full', progress.reached ? 'bg-green-500' : 'bg-indigo-500')}
                style={{ width: `${progress.percent}%` }}
              />
            </span>
            <span className="tabular-nums">{progress.label}</span>
          </span>
        )}
      </h3>
      {empty ? (
        <EmptyChapterDrop chapterId={node.chapter.id} />
      ) : live ? (
        <SortableContext items={items} strategy={rectSortingStrategy}>
          <div className="flex min-h-[80px] flex-wrap gap-3 rounded-lg border border-dashed border-transparent p-2 hover:border-gray-300 dark:hover:border-gray-700">
            {node.scenes.map((scene) => (
              <Fragment key={scene.id}>
                <BoardCard
                  scene={scene}
                  pov={scene.pov_character_id ? names.pov.get(scene.pov_character_id) : undefined}
                  location={scene.location_id ? names.location.get(scene.location_id) : undefined}
                  status={statusOf(names, scene)}
                  open={scene.id === openSceneId}
                  onOpen={onOpen}
                />
                {room?.after === scene.id && <CardRoom height={room.height} />}
              </Fragment>
            ))}
          </div>
        </SortableContext>
      ) : (
        <div data-testid="board-chapter-pending" data-count={node.scenes.length} />
      )}
    </section>
  );
});

/** The story's scenes as index cards under their chapters, grouped by part, to rearrange. */
export function Corkboard({ onExit }: { onExit: () => void }) {
  const storyId = useLibrary((s) => s.activeStoryId);
  const story = useLibrary((s) => s.stories.find((x) => x.id === storyId) ?? null);
  const parts = useLibrary((s) => s.parts);
  const chapters = useLibrary((s) => s.chapters);
  const scenes = useLibrary((s) => s.scenes);
  const openSceneId = useLibrary((s) => s.activeSceneId);
  const characters = useBible((s) => s.characters);
  const locations = useBible((s) => s.locations);
  const [board, setBoard] = useState<HTMLDivElement | null>(null);
  const [only, setOnly] = useState('');
  const statuses = useMemo(() => statusChoices(story), [story?.scene_labels]);

  useEffect(() => {
    if (storyId) quietly(library.loadStructure(storyId));
  }, [storyId]);

  const tree = useMemo(() => (storyId ? buildTree({ parts, chapters, scenes }, storyId) : null), [storyId, parts, chapters, scenes]);
  const names = useMemo<Names>(
    () => ({
      pov: new Map(characters.map((c) => [c.id, c.name])),
      location: new Map(locations.map((l) => [l.id, l.name])),
      statuses,
    }),
    [characters, locations, statuses],
  );

  const sensors = useSensors(
    useSensor(PointerSensor, { activationConstraint: { distance: 5 } }),
    useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }),
  );
  const [collisionDetection] = useState(boardCollisions);
  const [dragSource, setDragSource] = useState<string | null>(null);
  const [dragged, setDragged] = useState<{ id: string; height: number } | null>(null);
  const [room, setRoom] = useState<{ chapterId: string; after: string } | null>(null);
  const treeRef = useRef(tree);
  treeRef.current = tree;
  const announcements = useMemo(() => dragAnnouncements(() => treeRef.current, readCardDrag), []);
  const chapterIds = useMemo(() => tree?.chapterOrder.map((n) => n.chapter.id) ?? [], [tree]);
  const boardWidth = useWidth(board);
  const [atOpen] = useState(() => (tree ? liveAtOpen(tree.chapterOrder, boardWidth) : []));
  const { near: live, observe, heights } = useNearScreen(board, LIVE_MARGIN, atOpen, chapterIds);

  const openScene = useCallback((id: string) => quietly(library.setActiveScene(id)), []);

  const chapterOf = (sceneId: string) => tree?.chapterOrder.find((n) => n.scenes.some((s) => s.id === sceneId))?.chapter.id ?? null;

  const onDragStart = ({ active }: DragStartEvent) => {
    setDragSource(chapterOf(String(active.id)));
    setDragged({ id: String(active.id), height: active.rect.current.initial?.height ?? 120 });
  };

  // A card over another chapter's card opens room right after it, where the drop puts it; within
  // its own chapter the cards make room by themselves.
  const onDragOver = ({ active, over }: DragOverEvent) => {
    const target = over?.data.current?.target as TargetRef | undefined;
    const chapterId = target?.kind === 'card' ? chapterOf(target.id) : null;
    setRoom(chapterId && target && chapterId !== chapterOf(String(active.id)) ? { chapterId, after: target.id } : null);
  };

  const endDrag = () => {
    setDragSource(null);
    setDragged(null);
    setRoom(null);
  };

  const onDragEnd = ({ active, over }: DragEndEvent) => {
    endDrag();
    const target = over?.data.current?.target as TargetRef | undefined;
    if (!target || (target.kind === 'card' && target.id === active.id)) return;
    quietly(call('corkboard.drop', { sceneId: String(active.id), target }));
  };

  if (!storyId || !tree) return null;

  // The status filter leaves the other cards out; a drop beside a card shown lands as ever.
  const filtered = (node: ChapterNode) => (only ? { ...node, scenes: node.scenes.filter((s) => statusOf(names, s).id === only) } : node);
  const chapterSection = (node: ChapterNode) => (
    <ChapterSection
      key={node.chapter.id}
      node={filtered(node)}
      names={names}
      openSceneId={openSceneId}
      onOpen={openScene}
      dragSource={node.chapter.id === dragSource}
      live={live.has(node.chapter.id) || node.chapter.id === dragSource}
      observe={observe}
      height={heights.get(node.chapter.id) ?? estimatedHeight(node.scenes.length, boardWidth)}
      room={room?.chapterId === node.chapter.id && dragged ? { after: room.after, height: dragged.height } : null}
    />
  );

  const showUnassigned = tree.unassigned.length > 0 || tree.parts.length === 0;
  const draggedScene = dragged ? scenes.find((s) => s.id === dragged.id) : undefined;
  return (
    <div className="flex min-w-0 flex-1 flex-col bg-white dark:bg-gray-900" data-testid="panel-corkboard">
      <header className="flex items-center gap-2 border-b border-gray-200 px-4 py-2 dark:border-gray-800">
        <button
          type="button"
          onClick={onExit}
          title="Back to list view"
          className="flex shrink-0 items-center gap-1.5 whitespace-nowrap rounded-md px-2 py-1 text-sm text-gray-600 hover:bg-gray-100 dark:text-gray-300 dark:hover:bg-gray-800"
        >
          <List size={15} /> List view
        </button>
        <span className="text-gray-300 dark:text-gray-600">|</span>
        {/* A long title is cut short; the whole of it shows on hover and is what is read out. */}
        <h2 className="min-w-0 truncate text-sm font-semibold text-gray-900 dark:text-gray-100" title={`${story?.title ?? ''} — Corkboard`} data-testid="corkboard-title">
          {story?.title} — Corkboard
        </h2>
        <StatusFilter statuses={statuses} value={only} onChange={setOnly} />
      </header>
      <div ref={setBoard} className="flex-1 overflow-auto bg-[#faf7f0] p-6 dark:bg-gray-950" data-testid="board">
        <SharedIconSymbols icons={{ [GRIP_SYMBOL]: GripVertical }} />
        <DndContext
          sensors={sensors}
          collisionDetection={collisionDetection}
          accessibility={{ announcements }}
          onDragStart={onDragStart}
          onDragOver={onDragOver}
          onDragEnd={onDragEnd}
          onDragCancel={endDrag}
        >
          {/* A story without chapters gives an empty board. */}
          <div className="flex flex-col gap-10" hidden={tree.chapterOrder.length === 0}>
            {showUnassigned && (
              <div className="flex flex-col gap-8" data-testid="board-group">
                {tree.unassigned.map(chapterSection)}
              </div>
            )}
            {tree.parts.map((p) => (
              <div key={p.part.id} className="flex flex-col gap-8" data-testid="board-group">
                <div className="flex items-center gap-2 text-indigo-600 dark:text-indigo-400">
                  <Layers size={14} />
                  <span className="text-xs font-semibold uppercase tracking-wider" data-testid="board-part-title">
                    {p.part.title}
                  </span>
                  <span className="h-px flex-1 bg-indigo-200 dark:bg-indigo-500/30" />
                </div>
                {p.chapters.map(chapterSection)}
              </div>
            ))}
          </div>
          {/* The card follows the pointer across chapters; the place it will land stays open. */}
          <DragOverlay dropAnimation={null}>{draggedScene && <DraggedCard scene={draggedScene} pov={nameOf(names.pov, draggedScene.pov_character_id)} location={nameOf(names.location, draggedScene.location_id)} />}</DragOverlay>
        </DndContext>
      </div>
    </div>
  );
}
