import { useDroppable } from '@dnd-kit/core';
import { cx } from '@/ui';

/** The drop area of a chapter without scenes. */
export function EmptyChapterDrop({ chapterId }: { chapterId: string }) {
  const { setNodeRef, isOver } = useDroppable({
    id: `cork-chapter-drop-${chapterId}`,
    data: { target: { kind: 'chapter-area', id: chapterId } },
  });
  return (
    <div
      ref={setNodeRef}
      data-testid={`cork-chapter-drop-${chapterId}`}
      data-drop-over={isOver || undefined}
      className={cx(
        'flex min-h-[80px] w-full items-center justify-center rounded-lg border-2 border-dashed text-xs italic transition-colors',
        isOver
          ? 'border-indigo-400 bg-indigo-50 text-indigo-600 dark:border-indigo-500 dark:bg-indigo-500/10 dark:text-indigo-300'
          : 'border-gray-300 text-gray-400 dark:border-gray-700 dark:text-gray-500',
      )}
    >
      {isOver ? 'Drop scene here' : 'No scenes — drag here to add'}
    </div>
  );
}
