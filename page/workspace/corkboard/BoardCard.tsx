import { useSortable } from '@dnd-kit/sortable';
import { CSS } from '@dnd-kit/utilities';
import { memo, useMemo } from 'react';
import type { Scene } from '@/lib/records';
import type { SceneStatusInfo } from '@/lib/scene-status';
import { SceneStatusDot } from '@/lib/SceneStatusDot';
import { SharedIcon, cx, formatWordCount } from '@/ui';
import { MOOD_STRIP_CLASS, moodColour } from './corkboard-rules';

/** What a card shows, apart from the drag: the names its ids stand for. */
export interface CardFace {
  scene: Scene;
  pov: string | undefined;
  location: string | undefined;
  /** The scene's status, named; none on the card that follows the pointer. */
  status?: SceneStatusInfo;
  open: boolean;
}

// One element for every card: a drag redraws each card's frame, and the icon need not be built
// again. The symbol is defined once by the board.
export const GRIP_SYMBOL = 'board-grip';
const GRIP = <SharedIcon id={GRIP_SYMBOL} size={13} />;

const CardBody = memo(function CardBody({ scene, pov, location, status }: Omit<CardFace, 'open'>) {
  const lines = [
    pov && `👤 ${pov}`,
    location && `📍 ${location}`,
    scene.mood && `🎭 ${scene.mood}`,
    scene.timeline_date && `🕐 ${scene.timeline_date}`,
  ].filter(Boolean) as string[];
  return (
    <>
      <div className={cx('h-1 rounded-t-lg', MOOD_STRIP_CLASS[moodColour(scene.mood)])} data-testid="mood-strip" data-mood={moodColour(scene.mood)} />
      <div className="p-3">
        <h3
          className={cx(
            'line-clamp-2 pr-4 text-sm',
            scene.title ? 'font-semibold text-gray-900 dark:text-gray-100' : 'italic text-gray-400',
          )}
          data-testid="card-title"
        >
          {scene.title || 'Untitled'}
        </h3>
        {lines.length > 0 && (
          <div className="mt-1.5 space-y-0.5">
            {lines.map((line) => (
              <p key={line} className="truncate text-[11px] text-gray-500 dark:text-gray-400">
                {line}
              </p>
            ))}
          </div>
        )}
        <div className="mt-2 flex items-center justify-between gap-2 border-t border-gray-100 pt-1.5 text-[10px] text-gray-500 dark:border-gray-700 dark:text-gray-400">
          {status && (
            <span className="flex min-w-0 items-center gap-1">
              <SceneStatusDot status={status} decorative />
              <span className="truncate" data-testid="card-status">{status.name}</span>
            </span>
          )}
          <span data-testid="card-words" className="ml-auto">{formatWordCount(scene.word_count ?? 0)} words</span>
          {scene.notes && <span title={scene.notes}>📝</span>}
        </div>
      </div>
    </>
  );
});

type CardProps = CardFace & { onOpen: (id: string) => void };
type Sortable = ReturnType<typeof useSortable>;

/** What the drag gives the card to draw, as values that stay the same while the card stays. */
interface DragFace {
  setNodeRef: Sortable['setNodeRef'];
  listeners: Sortable['listeners'];
  attributes: Sortable['attributes'];
  transform: string | undefined;
  transition: string | undefined;
  isDragging: boolean;
  dropOver: boolean;
}

// The card as drawn. Every card's drag state is worked out again whenever the drop target
// changes; a card whose drawing does not change with it is left as it is.
const CardFrame = memo(function CardFrame({
  scene,
  pov,
  location,
  status,
  open,
  onOpen,
  setNodeRef,
  listeners,
  attributes,
  transform,
  transition,
  isDragging,
  dropOver,
}: CardProps & DragFace) {
  return (
    <div
      ref={setNodeRef}
      style={{ transform: transform || undefined, transition }}
      {...listeners}
      onClick={() => onOpen(scene.id)}
      data-testid="board-card"
      data-scene-id={scene.id}
      data-open={open || undefined}
      data-dragging={isDragging || undefined}
      data-drop-over={dropOver || undefined}
      className={cx(
        'group relative w-48 cursor-pointer rounded-lg bg-white dark:bg-gray-800',
        // Left behind as the empty place it will land in; the floating copy follows the pointer.
        isDragging
          ? 'border-2 border-dashed border-indigo-300 bg-indigo-50/60 shadow-none dark:border-indigo-500/50 dark:bg-indigo-500/10 [&>*]:invisible'
          : 'shadow-sm hover:shadow-md',
        open && 'ring-2 ring-indigo-500',
      )}
    >
      <button
        type="button"
        {...attributes}
        aria-label="Drag scene"
        title="Drag scene"
        onClick={(e) => e.stopPropagation()}
        className="absolute right-1.5 top-2.5 cursor-grab rounded p-0.5 text-gray-300 opacity-0 focus:opacity-100 group-hover:opacity-100 dark:text-gray-500"
        data-testid="card-grip"
      >
        {GRIP}
      </button>
      <CardBody scene={scene} pov={pov} location={location} status={status} />
    </div>
  );
});

/** The card under the pointer while it is dragged: tilted and lifted, and as readable as ever. */
export function DraggedCard({ scene, pov, location }: Omit<CardFace, 'open'>) {
  return (
    <div
      className="w-48 cursor-grabbing rounded-lg bg-white shadow-2xl ring-1 ring-indigo-200 dark:bg-gray-800 dark:ring-indigo-500/40"
      style={{ transform: 'rotate(2deg)' }}
      data-testid="dragged-card"
    >
      <CardBody scene={scene} pov={pov} location={location} />
    </div>
  );
}

/** The room a row opens where a card from another chapter will land. */
export function CardRoom({ height }: { height: number }) {
  return (
    <div
      aria-hidden="true"
      className="w-48 rounded-lg border-2 border-dashed border-indigo-300 bg-indigo-50/60 dark:border-indigo-500/50 dark:bg-indigo-500/10"
      style={{ height }}
      data-testid="card-room"
    />
  );
}

/**
 * One scene's index card; the whole card drags after 5 px, the grip from the keyboard. Props are
 * plain values, so a card whose scene, names and ring are unchanged is not drawn again.
 */
export const BoardCard = memo(function BoardCard(props: CardProps) {
  const id = props.scene.id;
  const data = useMemo(() => ({ target: { kind: 'card', id } }), [id]);
  const drag = useSortable({ id, data });
  return (
    <CardFrame
      {...props}
      setNodeRef={drag.setNodeRef}
      listeners={drag.listeners}
      attributes={drag.attributes}
      transform={CSS.Translate.toString(drag.transform) || undefined}
      transition={drag.transition}
      isDragging={drag.isDragging}
      dropOver={drag.isOver && !drag.isDragging}
    />
  );
});
