import {
  DndContext,
  DragOverlay,
  KeyboardSensor,
  PointerSensor,
  closestCenter,
  pointerWithin,
  useSensor,
  useSensors,
  type CollisionDetection,
  type DragEndEvent,
  type DragOverEvent,
  type DragStartEvent,
  type Modifier,
} from '@dnd-kit/core';
import { SortableContext, sortableKeyboardCoordinates, type SortingStrategy } from '@dnd-kit/sortable';
import { FileText } from 'lucide-react';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { call } from '@/lib/bridge';
import { library, useLibrary } from '@/lib/stores';
import { ChapterBlock } from './ChapterBlock';
import { chapterRow, previewRows, rowShifts, rowsOf, type RowBox } from './chapter-preview';
import { dragAnnouncements, type DragItemReader } from './drag-announcements';
import { NavigatorContext, type DragKind, type DropTargetRef, type NavigatorState } from './navigator-context';
import { NavigatorHeader } from './NavigatorHeader';
import { statusChoices } from '@/lib/scene-status';
import { StatusFilter } from '@/lib/StatusFilter';
import { PartBlock } from './PartBlock';
import { SceneDragCard } from './SceneDragCard';
import { bandFor, planWindow } from './navigator-window';
import { buildTree } from './structure-tree';
import { useFarRows } from './use-far-rows';

// A dragged chapter moves straight up and down with its scenes.
const alongTheList: Modifier = ({ transform, active }) =>
  active?.data.current?.drag?.kind === 'chapter' ? { ...transform, x: 0 } : transform;

// The target is what the pointer is over, not what the floating card's centre is nearest: a scene
// let go on a chapter's row lands in that chapter, whatever row the card's middle overlaps. Between
// rows, the target nearest the pointer; from the keyboard (no pointer), the nearest centre.
const followPointer: CollisionDetection = (args) => {
  const point = args.pointerCoordinates;
  if (!point) return closestCenter(args);
  const under = pointerWithin(args);
  if (under.length) return under;
  return closestCenter({ ...args, collisionRect: { top: point.y, bottom: point.y, left: point.x, right: point.x, width: 0, height: 0 } });
};

// The chapters' rows are moved by the drag preview (chapter-preview), not by the list's own
// sorting, which knows nothing of the part headings between them.
const unsorted: SortingStrategy = () => null;

const readDrag: DragItemReader = {
  active: (data) => (data?.drag as { kind: 'chapter' | 'scene'; id: string } | undefined) ?? null,
  over: (data) => (data?.target as DropTargetRef | undefined) ?? null,
};

/** The active story's parts, chapters and scenes, to open, create, rename, delete and rearrange. */
export function StructureNavigator({ onSearch, onOpenCorkboard }: { onSearch?: () => void; onOpenCorkboard?: () => void }) {
  const storyId = useLibrary((s) => s.activeStoryId);
  const story = useLibrary((s) => s.stories.find((x) => x.id === storyId && !x.deleted_at) ?? null);
  const parts = useLibrary((s) => s.parts);
  const chapters = useLibrary((s) => s.chapters);
  const scenes = useLibrary((s) => s.scenes);
  const activeSceneId = useLibrary((s) => s.activeSceneId);

  const [collapsed, setCollapsed] = useState<Set<string>>(() => new Set());
  const [details, setDetails] = useState<Set<string>>(() => new Set());
  const [dragKind, setDragKind] = useState<DragKind | null>(null);
  const [draggedSceneId, setDraggedSceneId] = useState<string | null>(null);
  const [draggedChapterId, setDraggedChapterId] = useState<string | null>(null);
  const [over, setOver] = useState<DropTargetRef | null>(null);
  const [shifts, setShifts] = useState<Map<string, number>>(() => new Map());
  const body = useRef<HTMLDivElement | null>(null);
  const [bodyEl, setBodyEl] = useState<HTMLDivElement | null>(null);
  const setBody = useCallback((el: HTMLDivElement | null) => {
    body.current = el;
    setBodyEl(el);
  }, []);
  const [focusedScene, setFocusedScene] = useState<string | null>(null);
  // The chapter or part row holding the focus, kept drawn like the focused scene.
  const [focusedRow, setFocusedRow] = useState<string | null>(null);
  const [band, setBand] = useState(() => bandFor(0, typeof window === 'undefined' ? 800 : window.innerHeight));
  const [detailsHeights, setDetailsHeights] = useState<Map<string, number>>(() => new Map());
  const focusAfterLive = useRef<{ sceneId: string; control: string } | null>(null);
  // The rows' places when a chapter drag starts, which the preview moves them from.
  const rowBoxes = useRef<Map<string, RowBox>>(new Map());

  // The story's structure is loaded each time the navigator shows a story.
  useEffect(() => {
    if (storyId) library.loadStructure(storyId).catch((error: Error) => console.error('[structure]', error.message));
  }, [storyId]);

  // The status filter leaves the other scenes out; a drop beside a scene shown lands as ever.
  const [only, setOnly] = useState('');
  const statuses = useMemo(() => statusChoices(story), [story?.scene_labels]);
  const shown = useMemo(() => {
    if (!only) return scenes;
    return scenes.filter((s) => (statuses.find((x) => x.id === (s.status || 'to_do')) ?? statuses[0]).id === only);
  }, [scenes, statuses, only]);
  const tree = useMemo(
    () => (storyId ? buildTree({ parts, chapters, scenes: shown }, storyId) : null),
    [storyId, parts, chapters, shown],
  );
  const storyParts = useMemo(() => tree?.parts.map((p) => p.part) ?? [], [tree]);
  // Empty parts' areas belong to the chapters' list, so a chapter over one keeps following the pointer.
  const chapterItems = useMemo(
    () =>
      tree
        ? [
            ...tree.unassigned.map((n) => n.chapter.id),
            ...tree.parts.flatMap((p) => (p.chapters.length ? p.chapters.map((n) => n.chapter.id) : [`part-drop-${p.part.id}`])),
          ]
        : [],
    [tree],
  );
  // The band of rows drawn follows the panel's scroll position and height.
  const follow = useCallback((el: HTMLElement) => {
    // Hidden behind a whole-screen tab the panel keeps its place; the band stays where it was.
    if (!el.clientHeight) return;
    const next = bandFor(el.scrollTop, el.clientHeight);
    setBand((was) => (was.from === next.from && was.to === next.to ? was : next));
  }, []);
  useEffect(() => {
    if (!bodyEl || typeof ResizeObserver === 'undefined') return;
    const ro = new ResizeObserver(() => follow(bodyEl));
    ro.observe(bodyEl);
    return () => ro.disconnect();
  }, [bodyEl, follow]);
  const reportDetailsHeight = useCallback((id: string, px: number) => {
    setDetailsHeights((was) => (px <= 0 || was.get(id) === px ? was : new Map(was).set(id, px)));
  }, []);
  const plan = useMemo(() => {
    if (!tree) return null;
    const pinned = new Set<string>();
    for (const id of [focusedScene, focusedRow, activeSceneId, draggedSceneId, draggedChapterId]) if (id) pinned.add(id);
    return planWindow({
      tree,
      isCollapsed: (id) => collapsed.has(id),
      // Until the panel has been measured, about the height of its fields.
      extra: (id) => (details.has(id) ? (detailsHeights.get(id) ?? 240) : 0),
      from: band.from,
      to: band.to,
      pinned,
    });
  }, [tree, collapsed, details, detailsHeights, band, focusedScene, focusedRow, activeSceneId, draggedSceneId, draggedChapterId]);
  const planRef = useRef(plan);
  planRef.current = plan;

  // About fifteen rows above and below what shows take part in drags.
  const { far, observe } = useFarRows(bodyEl, '400px 0px');
  const treeRef = useRef(tree);
  treeRef.current = tree;
  const announcements = useMemo(() => dragAnnouncements(() => treeRef.current, readDrag), []);

  const sensors = useSensors(
    useSensor(PointerSensor, { activationConstraint: { distance: 5 } }),
    useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }),
  );

  const toggle = (set: (f: (s: Set<string>) => Set<string>) => void) => (id: string, value?: boolean) =>
    set((prev) => {
      const next = new Set(prev);
      const on = value ?? !next.has(id);
      if (on) next.add(id);
      else next.delete(id);
      return next;
    });

  const state: NavigatorState | null = storyId
    ? {
        storyId,
        activeSceneId,
        dragKind,
        over,
        shiftOf: (row) => shifts.get(row) ?? 0,
        isLive: (id) => !far.has(id) || id === focusedScene || id === draggedSceneId,
        observeRow: observe,
        focusAfterLive,
        isCollapsed: (id) => collapsed.has(id),
        toggleCollapsed: (id, value) => toggle(setCollapsed)(id, value === undefined ? undefined : value),
        detailsOpen: (id) => details.has(id),
        toggleDetails: (id) => toggle(setDetails)(id),
        reportDetailsHeight,
      }
    : null;

  const endDrag = useCallback(() => {
    setDragKind(null);
    setDraggedSceneId(null);
    setDraggedChapterId(null);
    setOver(null);
    setShifts((s) => (s.size ? new Map() : s));
  }, []);

  const onDragStart = ({ active }: DragStartEvent) => {
    const drag = active.data.current?.drag as { kind: DragKind; id: string } | undefined;
    setDragKind(drag?.kind ?? null);
    setDraggedSceneId(drag?.kind === 'scene' ? drag.id : null);
    setDraggedChapterId(drag?.kind === 'chapter' ? drag.id : null);
    // Every row's place, drawn or not, so rows that come into view during the drag stand right.
    if (drag?.kind === 'chapter') rowBoxes.current = planRef.current?.boxes ?? new Map<string, RowBox>();
  };

  const onDragOver = ({ active, over: target }: DragOverEvent) => {
    const dropped = (target?.data.current?.target as DropTargetRef | undefined) ?? null;
    setOver(dropped);
    const drag = active.data.current?.drag as { kind: DragKind; id: string } | undefined;
    if (drag?.kind !== 'chapter' || !tree) return;
    setShifts(rowShifts(rowBoxes.current, rowsOf(tree), previewRows(tree, drag.id, dropped), chapterRow(drag.id)));
  };

  const onDragEnd = ({ active, over: target }: DragEndEvent) => {
    endDrag();
    const dragged = active.data.current?.drag as { kind: DragKind; id: string } | undefined;
    const dropped = target?.data.current?.target as DropTargetRef | undefined;
    if (!dragged || !dropped || !storyId) return;
    if (dropped.kind === dragged.kind && dropped.id === dragged.id) return;
    call('structure.drop', { dragged, target: dropped }).catch((error: Error) => console.error('[structure]', error.message));
  };

  if (!storyId || !story || !tree || !state || !plan) return null;
  const draggedScene = draggedSceneId ? scenes.find((s) => s.id === draggedSceneId) : undefined;

  return (
    <NavigatorContext.Provider value={state}>
      <nav
        aria-label="Story structure"
        className="flex h-full w-72 shrink-0 flex-col border-r border-gray-200 bg-white dark:border-gray-800 dark:bg-gray-900"
        data-testid="structure-navigator"
      >
        <NavigatorHeader story={story} onSearch={onSearch} onOpenCorkboard={onOpenCorkboard} />
        <div className="flex justify-end border-b border-gray-100 px-3 py-1 dark:border-gray-800" data-testid="navigator-filter">
          <StatusFilter statuses={statuses} value={only} onChange={setOnly} />
        </div>
        <div
          ref={setBody}
          className="flex-1 overflow-y-auto p-2"
          data-testid="structure-body"
          onScroll={(event) => follow(event.currentTarget)}
          onFocus={(event) => {
            const row = (event.target as HTMLElement).closest<HTMLElement>('[data-testid="scene-row"]');
            if (row?.dataset.plain !== undefined) {
              // The row is made again with its drag machinery; the focus goes back to this control.
              focusAfterLive.current = { sceneId: row.dataset.sceneId!, control: (event.target as HTMLElement).dataset.testid ?? '' };
            }
            setFocusedScene(row?.dataset.sceneId ?? null);
            const block = row ? null : (event.target as HTMLElement).closest<HTMLElement>('[data-chapter-id], [data-part-id]');
            setFocusedRow(block?.dataset.chapterId ?? block?.dataset.partId ?? null);
          }}
        >
          {tree.isEmpty ? (
            <div className="flex flex-col items-center gap-2 px-4 py-12 text-center text-sm text-gray-400 dark:text-gray-500">
              <FileText size={28} strokeWidth={1.5} />
              <p>No chapters yet.</p>
            </div>
          ) : (
            <DndContext
              sensors={sensors}
              collisionDetection={followPointer}
              modifiers={[alongTheList]}
              accessibility={{ announcements }}
              onDragStart={onDragStart}
              onDragOver={onDragOver}
              onDragEnd={onDragEnd}
              onDragCancel={endDrag}
            >
              <SortableContext items={chapterItems} strategy={unsorted}>
                <div role="list" aria-label="Chapters and parts">
                  {plan.unassigned.map((slot) =>
                    slot.kind === 'gap' ? (
                      <div key={slot.key} aria-hidden style={{ height: slot.height }} />
                    ) : (
                      <ChapterBlock key={slot.key} drawn={slot.item} parts={storyParts} />
                    ),
                  )}
                  {plan.parts.map((slot) =>
                    slot.kind === 'gap' ? (
                      <div key={slot.key} aria-hidden style={{ height: slot.height }} />
                    ) : (
                      <PartBlock key={slot.key} drawn={slot.item} parts={storyParts} />
                    ),
                  )}
                </div>
              </SortableContext>
              {/* Only scenes float as a card; a dragged chapter moves in place with its scenes. */}
              {draggedScene && (
                <DragOverlay dropAnimation={null}>
                  <SceneDragCard title={draggedScene.title} />
                </DragOverlay>
              )}
            </DndContext>
          )}
        </div>
      </nav>
    </NavigatorContext.Provider>
  );
}
