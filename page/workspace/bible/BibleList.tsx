import { Pencil, Plus, Trash2, type LucideIcon } from 'lucide-react';
import type { ReactNode } from 'react';
import { IconButton } from '@/ui';

export interface BibleEntry {
  id: string;
  name: string;
  image: string | null;
  badge: ReactNode;
  description: string | null;
}

/**
 * The column shared by the characters and locations panels: a header with the count and the add
 * button, then one entry per record in the store's order, with edit and delete on hover.
 */
export function BibleList({
  testId,
  icon: Icon,
  title,
  addTooltip,
  emptyText,
  entries,
  onAdd,
  onEdit,
  onDelete,
  actions,
}: {
  testId: string;
  icon: LucideIcon;
  title: string;
  addTooltip: string;
  emptyText: string;
  entries: BibleEntry[];
  onAdd: () => void;
  onEdit: (id: string) => void;
  onDelete: (id: string) => void;
  /** More header buttons, before the add button. */
  actions?: ReactNode;
}) {
  return (
    <aside
      className="flex h-full w-64 shrink-0 flex-col border-r border-gray-200 bg-white dark:border-gray-800 dark:bg-gray-900"
      data-testid={testId}
    >
      <header className="flex items-center gap-2 border-b border-gray-200 px-3 py-3 dark:border-gray-800">
        <Icon size={16} className="text-indigo-500" />
        <h2 className="text-sm font-bold text-gray-900 dark:text-gray-100">{title}</h2>
        <span className="text-xs text-gray-400" data-testid="bible-count">
          {entries.length}
        </span>
        <div className="ml-auto flex items-center gap-0.5">{actions}</div>
        <IconButton tooltip={addTooltip} onClick={onAdd}>
          <Plus size={16} />
        </IconButton>
      </header>
      <div className="flex-1 overflow-y-auto p-2">
        {entries.length === 0 ? (
          <div className="flex flex-col items-center gap-2 px-4 py-12 text-center">
            <Icon size={28} strokeWidth={1.5} className="text-gray-300 dark:text-gray-600" />
            <p className="text-xs text-gray-400 dark:text-gray-500">{emptyText}</p>
          </div>
        ) : (
          entries.map((entry) => (
            <div
              key={entry.id}
              className="group relative flex gap-2.5 rounded-lg px-2 py-2 hover:bg-gray-50 dark:hover:bg-gray-800/60"
              data-testid="bible-entry"
              data-id={entry.id}
            >
              {entry.image && <img src={entry.image} alt="" className="h-9 w-9 shrink-0 rounded-md object-cover" />}
              <div className="min-w-0 flex-1">
                <div className="flex min-w-0 items-center gap-1.5 group-focus-within:pr-12 group-hover:pr-12">
                  <span className="truncate text-sm font-medium text-gray-900 dark:text-gray-100" data-testid="bible-name">
                    {entry.name}
                  </span>
                  {entry.badge}
                </div>
                {entry.description && (
                  <p className="mt-0.5 line-clamp-2 text-xs text-gray-500 dark:text-gray-400">{entry.description}</p>
                )}
              </div>
              <div className="absolute right-1.5 top-1.5 hidden gap-0.5 group-hover:flex group-focus-within:flex">
                <IconButton tooltip="Edit" onClick={() => onEdit(entry.id)}>
                  <Pencil size={13} />
                </IconButton>
                <IconButton tooltip="Delete" danger onClick={() => onDelete(entry.id)}>
                  <Trash2 size={13} />
                </IconButton>
              </div>
            </div>
          ))
        )}
      </div>
    </aside>
  );
}
