import { useDroppable } from '@dnd-kit/core';
import { cx } from '@/ui';
import { useNavigator, type DropTargetRef } from './navigator-context';

/** The dashed area of an empty chapter or part, where a scene or chapter can be dropped. */
export function DropArea({ target, accepts }: { target: DropTargetRef; accepts: 'chapter' | 'scene' }) {
  const { dragKind } = useNavigator();
  const prefix = target.kind === 'part-area' ? 'part-drop-' : 'chapter-drop-';
  const { setNodeRef, isOver } = useDroppable({
    id: `${prefix}${target.id}`,
    data: { target },
    disabled: dragKind !== null && dragKind !== accepts,
  });
  return (
    <div
      ref={setNodeRef}
      data-testid={`${prefix}${target.id}`}
      data-drop-over={isOver || undefined}
      className={cx(
        'h-8 rounded-md border border-dashed transition-colors',
        isOver
          ? 'border-indigo-400 bg-indigo-50 dark:border-indigo-500 dark:bg-indigo-500/10'
          : 'border-gray-200 dark:border-gray-700',
      )}
    />
  );
}
