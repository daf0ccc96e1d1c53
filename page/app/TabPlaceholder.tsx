import { cx } from '@/ui';
import type { StoryTab } from './tabs';

/** Stands in for a tab's screen until that screen is built. */
export function TabPlaceholder({ tab, onExit }: { tab: StoryTab; onExit?: () => void }) {
  const Icon = tab.icon;
  return (
    <section
      className={cx(
        'flex h-full flex-col items-center justify-center gap-3 bg-white px-6 text-center dark:bg-gray-900',
        tab.whole ? 'flex-1' : 'w-72 shrink-0 border-r border-gray-200 dark:border-gray-800',
      )}
      data-testid={`panel-${tab.id}`}
    >
      <Icon size={32} strokeWidth={1.25} className="text-gray-300 dark:text-gray-600" />
      <h2 className="text-sm font-semibold text-gray-700 dark:text-gray-300">{tab.label}</h2>
      <p className="max-w-[220px] text-xs leading-relaxed text-gray-400 dark:text-gray-500">
        This view is not available in this version of Velnor.
      </p>
      {onExit && (
        <button
          type="button"
          onClick={onExit}
          className="mt-1 text-xs font-medium text-indigo-600 hover:text-indigo-700 dark:text-indigo-400 dark:hover:text-indigo-300"
        >
          Back to Structure
        </button>
      )}
    </section>
  );
}
