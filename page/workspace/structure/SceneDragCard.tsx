import { FilePen } from 'lucide-react';

/** The floating card under the pointer while a scene is dragged. */
export function SceneDragCard({ title }: { title: string }) {
  return (
    <div className="flex h-8 w-60 cursor-grabbing items-center gap-2 rounded-lg border border-indigo-200 bg-white px-3 text-[13px] text-gray-800 shadow-lg shadow-indigo-500/20 dark:border-indigo-500/40 dark:bg-gray-800 dark:text-gray-100">
      <FilePen size={13} className="shrink-0 text-indigo-500" />
      <span className={title ? 'truncate' : 'truncate italic text-gray-400'}>{title || 'Untitled Scene'}</span>
    </div>
  );
}
