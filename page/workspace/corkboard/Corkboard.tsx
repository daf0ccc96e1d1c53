import {
  closestCorners,
  DndContext,
  KeyboardSensor,
  PointerSensor,
  pointerWithin,
  rectIntersection,
  useSensor,
  useSensors,
  type CollisionDetection,
  type DragEndEvent,
} from '@dnd-kit/core';
import { rectSortingStrategy, SortableContext, sortableKeyboardCoordinates } from '@dnd-kit/sortable';
import { Layers, List } from 'lucide-react';
import { useCallback, useEffect, useMemo } from 'react';
import { call } from '@/lib/bridge';
import { library, useBible, useLibrary } from '@/lib/stores';
import { buildTree, type ChapterNode } from '@/workspace/structure';
import { BoardCard } from './BoardCard';
import { sceneCountLabel } from './corkboard-rules';
import { EmptyChapterDrop } from './EmptyChapterDrop';

// The target under the pointer (nearest corners first); with none, the one nearest the card.
// Keyboard moves have no pointer: there the target the card overlaps most comes first, since a
// card set on a full-width empty area is otherwise "nearer" to the cards above it.
const underPointerElseNearest: CollisionDetection = (args) => {
  const hits = args.pointerCoordinates ? pointerWithin(args) : rectIntersection(args);
  return hits.length ? hits : closestCorners(args);
};

function quietly(work: Promise<unknown>): void {
  work.catch((error: Error) => console.error('[corkboard]', error.message));
}

type TargetRef = { kind: 'card' | 'chapter-area'; id: string };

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

  useEffect(() => {
    if (storyId) quietly(library.loadStructure(storyId));
  }, [storyId]);

  const tree = useMemo(() => (storyId ? buildTree({ parts, chapters, scenes }, storyId) : null), [storyId, parts, chapters, scenes]);
  const names = useMemo(
    () => ({
      pov: new Map(characters.map((c) => [c.id, c.name])),
      location: new Map(locations.map((l) => [l.id, l.name])),
    }),
    [characters, locations],
  );

  const sensors = useSensors(
    useSensor(PointerSensor, { activationConstraint: { distance: 5 } }),
    useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }),
  );

  const openScene = useCallback((id: string) => quietly(library.setActiveScene(id)), []);

  const onDragEnd = ({ active, over }: DragEndEvent) => {
    const target = over?.data.current?.target as TargetRef | undefined;
    if (!target || (target.kind === 'card' && target.id === active.id)) return;
    quietly(call('corkboard.drop', { sceneId: String(active.id), target }));
  };

  if (!storyId || !tree) return null;

  const chapterSection = (node: ChapterNode) => (
    <section key={node.chapter.id} data-testid="board-chapter" data-chapter-id={node.chapter.id}>
      <h3 className="mb-2 flex items-center gap-2 text-sm font-medium text-gray-800 dark:text-gray-200">
        <span className="h-2 w-2 rounded-full bg-indigo-500" />
        <span data-testid="board-chapter-title">{node.chapter.title}</span>
        <span className="text-xs font-normal text-gray-400 dark:text-gray-500" data-testid="board-chapter-count">
          {sceneCountLabel(node.scenes.length)}
        </span>
      </h3>
      {node.scenes.length === 0 ? (
        <EmptyChapterDrop chapterId={node.chapter.id} />
      ) : (
        <SortableContext items={node.scenes.map((s) => s.id)} strategy={rectSortingStrategy}>
          <div className="flex min-h-[80px] flex-wrap gap-3 rounded-lg border border-dashed border-transparent p-2 hover:border-gray-300 dark:hover:border-gray-700">
            {node.scenes.map((scene) => (
              <BoardCard
                key={scene.id}
                scene={scene}
                pov={scene.pov_character_id ? names.pov.get(scene.pov_character_id) : undefined}
                location={scene.location_id ? names.location.get(scene.location_id) : undefined}
                open={scene.id === openSceneId}
                onOpen={openScene}
              />
            ))}
          </div>
        </SortableContext>
      )}
    </section>
  );

  const showUnassigned = tree.unassigned.length > 0 || tree.parts.length === 0;
  return (
    <div className="flex min-w-0 flex-1 flex-col bg-white dark:bg-gray-900" data-testid="panel-corkboard">
      <header className="flex items-center gap-2 border-b border-gray-200 px-4 py-2 dark:border-gray-800">
        <button
          type="button"
          onClick={onExit}
          title="Back to list view"
          className="flex items-center gap-1.5 rounded-md px-2 py-1 text-sm text-gray-600 hover:bg-gray-100 dark:text-gray-300 dark:hover:bg-gray-800"
        >
          <List size={15} /> List view
        </button>
        <span className="text-gray-300 dark:text-gray-600">|</span>
        <h2 className="truncate text-sm font-semibold text-gray-900 dark:text-gray-100">{story?.title} — Corkboard</h2>
      </header>
      <div className="flex-1 overflow-auto bg-[#faf7f0] p-6 dark:bg-gray-950" data-testid="board">
        <DndContext sensors={sensors} collisionDetection={underPointerElseNearest} onDragEnd={onDragEnd}>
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
        </DndContext>
      </div>
    </div>
  );
}
