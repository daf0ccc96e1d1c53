import { useSortable } from '@dnd-kit/sortable';
import { CSS } from '@dnd-kit/utilities';
import { Ellipsis, FilePen, GripVertical, Pencil, Trash } from 'lucide-react';
import { memo, useCallback, useLayoutEffect, useRef, useState } from 'react';
import type { Scene } from '@/lib/records';
import { sceneStatus } from '@/lib/scene-status';
import { SceneStatusDot } from '@/lib/SceneStatusDot';
import { useLibrary } from '@/lib/stores';
import { Menu, MenuItem, cx } from '@/ui';
import { sceneListId, useNavigator } from './navigator-context';
import { RenameField } from './RenameField';
import { deleteScene, openScene, renameScene } from './structure-actions';

/** One scene: a click opens it in the editor; its grip drags it; its menu renames or deletes it. */
export function SceneRow({ scene, posInSet, setSize }: { scene: Scene } & Place) {
  const nav = useNavigator();
  return nav.isLive(scene.id) ? (
    <SortableSceneRow scene={scene} posInSet={posInSet} setSize={setSize} />
  ) : (
    <PlainSceneRow scene={scene} posInSet={posInSet} setSize={setSize} />
  );
}

/** The row's place in its chapter, read out though most rows are not drawn. */
interface Place {
  posInSet: number;
  setSize: number;
}

const NO_LISTENERS = {} as Sortable['listeners'];
const NO_GRIP = { role: 'button', tabIndex: 0, 'aria-disabled': false, 'aria-pressed': undefined, 'aria-roledescription': 'sortable', 'aria-describedby': '' } as Sortable['attributes'];
const noRef = () => {};
const noRenaming = () => {};

/** A row far from the visible part of the panel: drawn alike, made draggable when it comes near. */
function PlainSceneRow({ scene, posInSet, setSize }: { scene: Scene } & Place) {
  const { activeSceneId, observeRow } = useNavigator();
  const ref = useCallback((el: HTMLDivElement | null) => observeRow(el, scene.id), [observeRow, scene.id]);
  return (
    <div
      ref={ref}
      className="relative"
      role="listitem"
      aria-posinset={posInSet}
      aria-setsize={setSize}
      data-testid="scene-row"
      data-scene-id={scene.id}
      data-plain=""
    >
      <SceneRowBody
        scene={scene}
        open={scene.id === activeSceneId}
        renaming={false}
        setRenaming={noRenaming}
        grip={NO_GRIP}
        listeners={NO_LISTENERS}
        setGripRef={noRef}
      />
    </div>
  );
}

function SortableSceneRow({ scene, posInSet, setSize }: { scene: Scene } & Place) {
  const { activeSceneId, dragKind, over, observeRow, focusAfterLive } = useNavigator();
  const [renaming, setRenaming] = useState(false);
  const { attributes, listeners, setNodeRef, setActivatorNodeRef, transform, transition, isDragging, isOver, active } = useSortable({
    id: scene.id,
    data: { drag: { kind: 'scene', id: scene.id }, target: { kind: 'scene', id: scene.id } },
    disabled: { draggable: renaming, droppable: dragKind === 'chapter' },
  });
  // A scene from another chapter lands right after this one (in its own chapter the rows make room).
  const fromElsewhere = active?.data.current?.sortable?.containerId !== sceneListId(scene.chapter_id);
  const landsAfter = over?.kind === 'scene' && over.id === scene.id && dragKind === 'scene' && fromElsewhere;

  const node = useRef<HTMLDivElement | null>(null);
  const ref = useCallback(
    (el: HTMLDivElement | null) => {
      node.current = el;
      setNodeRef(el);
      observeRow(el, scene.id);
    },
    [setNodeRef, observeRow, scene.id],
  );
  // Made in place of a plain row the keyboard had just reached: the focus goes on where it was.
  useLayoutEffect(() => {
    const wanted = focusAfterLive.current;
    if (wanted?.sceneId !== scene.id) return;
    focusAfterLive.current = null;
    const control = wanted.control ? node.current?.querySelector<HTMLElement>(`[data-testid="${wanted.control}"]`) : null;
    control?.focus();
  }, [focusAfterLive, scene.id]);

  // Every row is drawn again at each step of a drag and at the drop; only this frame changes
  // then, the row's contents only with the scene itself.
  return (
    <div
      ref={ref}
      style={{ transform: CSS.Translate.toString(transform), transition }}
      // While its floating card is dragged, the row stays as the empty place it left.
      className={cx('relative', isDragging && 'rounded-md border border-dashed border-indigo-300 dark:border-indigo-500/50 [&>*]:invisible')}
      role="listitem"
      aria-posinset={posInSet}
      aria-setsize={setSize}
      data-testid="scene-row"
      data-scene-id={scene.id}
      data-dragging={isDragging || undefined}
      data-drop-over={(isOver && dragKind === 'scene') || undefined}
    >
      <SceneRowBody
        scene={scene}
        open={scene.id === activeSceneId}
        renaming={renaming}
        setRenaming={setRenaming}
        grip={attributes}
        listeners={listeners}
        setGripRef={setActivatorNodeRef}
      />
      {landsAfter && <div className="pointer-events-none absolute -bottom-px left-5 right-1 h-0.5 rounded bg-indigo-500" />}
    </div>
  );
}

type Sortable = ReturnType<typeof useSortable>;

// The row shows only the scene's id, title and status (its actions read no more), so a reorder, which
// hands every scene of the chapter on anew with its position, draws no row again.
const sameRow = (a: BodyProps, b: BodyProps) =>
  a.scene.id === b.scene.id &&
  a.scene.title === b.scene.title &&
  a.scene.status === b.scene.status &&
  a.open === b.open &&
  a.renaming === b.renaming &&
  a.grip === b.grip &&
  a.listeners === b.listeners &&
  a.setGripRef === b.setGripRef &&
  a.setRenaming === b.setRenaming;

interface BodyProps {
  scene: Scene;
  open: boolean;
  renaming: boolean;
  setRenaming: (on: boolean) => void;
  grip: Sortable['attributes'];
  listeners: Sortable['listeners'];
  setGripRef: Sortable['setActivatorNodeRef'];
}

const SceneRowBody = memo(function SceneRowBody({
  scene,
  open,
  renaming,
  setRenaming,
  grip,
  listeners,
  setGripRef,
}: BodyProps) {
  const [menuOpen, setMenuOpen] = useState(false);
  const menuButton = useRef<HTMLButtonElement>(null);
  const labels = useLibrary((s) => s.stories.find((x) => x.id === scene.story_id)?.scene_labels);
  return (
    <>
      <div
        onClick={() => !renaming && openScene(scene.id)}
        className={cx(
          'group/scene flex h-7 cursor-pointer items-center gap-1 rounded-md pr-1 text-[13px] transition-colors',
          open
            ? 'bg-indigo-50 text-indigo-700 dark:bg-indigo-500/15 dark:text-indigo-300'
            : 'text-gray-700 hover:bg-gray-100 dark:text-gray-300 dark:hover:bg-gray-800',
        )}
      >
        <button
          ref={setGripRef}
          type="button"
          {...grip}
          {...listeners}
          aria-label={`Move scene ${scene.title || 'Untitled Scene'}`}
          onClick={(event) => event.stopPropagation()}
          className="flex h-6 w-4 shrink-0 cursor-grab items-center justify-center rounded text-gray-300 opacity-0 transition-opacity hover:text-gray-500 focus-visible:opacity-100 focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-indigo-500 group-hover/scene:opacity-100 active:cursor-grabbing dark:text-gray-600 dark:hover:text-gray-400"
          data-testid="scene-grip"
        >
          <GripVertical size={12} />
        </button>
        <FilePen size={13} className={cx('shrink-0', open ? 'text-indigo-500' : 'text-gray-400 dark:text-gray-500')} />
        <SceneStatusDot status={sceneStatus(scene, { scene_labels: labels })} className="ml-0.5" />
        {renaming ? (
          <RenameField
            label="Scene title"
            initial={scene.title}
            onSave={(text) => renameScene(scene, text)}
            onDone={() => setRenaming(false)}
            className="ml-1 py-0 text-[13px]"
          />
        ) : (
          // A button for the keyboard; its click reaches the row, which opens the scene.
          <button
            type="button"
            onDoubleClick={() => setRenaming(true)}
            aria-current={open || undefined}
            className={cx(
              'min-w-0 flex-1 truncate rounded pl-1 text-left focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-indigo-500',
              !scene.title && 'italic text-gray-600 dark:text-gray-400',
            )}
            data-testid="scene-title"
          >
            {scene.title || 'Untitled Scene'}
          </button>
        )}
        {!renaming && (
          <button
            ref={menuButton}
            type="button"
            title="Scene actions"
            aria-label="Scene actions"
            onClick={(event) => {
              event.stopPropagation();
              setMenuOpen((o) => !o);
            }}
            className={cx(
              'shrink-0 rounded p-0.5 text-gray-400 transition-opacity hover:bg-gray-200 hover:text-gray-700 dark:hover:bg-gray-700 dark:hover:text-gray-200',
              menuOpen ? 'opacity-100' : 'opacity-0 focus-visible:opacity-100 group-hover/scene:opacity-100',
            )}
            data-testid="scene-menu-button"
          >
            <Ellipsis size={14} />
          </button>
        )}
      </div>
      <Menu open={menuOpen} onClose={() => setMenuOpen(false)} ignore={menuButton} className="right-0 top-7 w-36">
        <MenuItem
          icon={<Pencil size={13} />}
          onClick={() => {
            setMenuOpen(false);
            setRenaming(true);
          }}
        >
          Rename
        </MenuItem>
        <MenuItem
          danger
          icon={<Trash size={13} />}
          onClick={() => {
            setMenuOpen(false);
            deleteScene(scene);
          }}
        >
          Delete
        </MenuItem>
      </Menu>
    </>
  );
}, sameRow);
