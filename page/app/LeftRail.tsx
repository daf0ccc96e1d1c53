import { BookOpen, Settings } from 'lucide-react';
import { useRef, type KeyboardEvent, type ReactNode } from 'react';
import { cx, tabKeyTarget } from '@/ui';
import { STORY_TABS, type TabId } from './tabs';

/** The id of the element that shows the chosen tab, for the tabs' `aria-controls`. */
export const STORY_TAB_PANEL = 'story-tab-panel';

const railButton =
  'flex h-9 w-9 items-center justify-center rounded-lg transition-colors focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-indigo-500';

/**
 * The story view's left rail: back to the library, then the tabs as a tab list, and at its foot
 * "Settings", which opens the settings panel over the story. Only the shown tab is in the Tab
 * order; the arrow keys (and Home, End) move along the list and show the tab.
 */
export function LeftRail({
  activeTab,
  onTab,
  onBack,
  onSettings,
}: {
  activeTab: TabId;
  onTab: (tab: TabId) => void;
  onBack: () => void;
  onSettings: () => void;
}) {
  const list = useRef<HTMLDivElement>(null);
  const onKeyDown = (event: KeyboardEvent) => {
    const next = tabKeyTarget(event.key, STORY_TABS.map((t) => t.id), activeTab);
    if (!next) return;
    event.preventDefault();
    onTab(next);
    list.current?.querySelector<HTMLElement>(`[data-testid="tab-${next}"]`)?.focus();
  };
  return (
    <nav
      aria-label="Story"
      className="flex h-full w-12 shrink-0 flex-col items-center gap-1 border-r border-gray-200 bg-gray-50 py-2 dark:border-gray-800 dark:bg-gray-950"
      data-testid="left-rail"
    >
      <RailAction label="Back to Library" onClick={onBack} testId="back-to-library">
        <BookOpen size={18} />
      </RailAction>
      <div className="my-1.5 h-px w-6 bg-gray-200 dark:bg-gray-800" />
      <div ref={list} role="tablist" aria-orientation="vertical" aria-label="Story tabs" className="flex flex-col items-center gap-1" onKeyDown={onKeyDown}>
        {STORY_TABS.map(({ id, label, icon: Icon }) => {
          const active = id === activeTab;
          return (
            <button
              key={id}
              type="button"
              role="tab"
              id={`story-tab-${id}`}
              aria-controls={STORY_TAB_PANEL}
              title={label}
              aria-label={label}
              aria-selected={active}
              tabIndex={active ? 0 : -1}
              onClick={() => onTab(id)}
              className={cx(
                railButton,
                active
                  ? 'bg-indigo-100 text-indigo-700 dark:bg-indigo-500/20 dark:text-indigo-300'
                  : 'text-gray-500 hover:bg-gray-200/70 hover:text-gray-700 dark:text-gray-400 dark:hover:bg-gray-800 dark:hover:text-gray-200',
              )}
              data-testid={`tab-${id}`}
            >
              <Icon size={18} />
            </button>
          );
        })}
      </div>
      <RailAction label="Settings" onClick={onSettings} testId="rail-settings" className="mt-auto">
        <Settings size={18} />
      </RailAction>
    </nav>
  );
}

/** A rail button that acts rather than shows a tab: back to the library, the settings. */
function RailAction({ label, onClick, testId, className, children }: { label: string; onClick: () => void; testId: string; className?: string; children: ReactNode }) {
  return (
    <button
      type="button"
      title={label}
      aria-label={label}
      onClick={onClick}
      className={cx(railButton, className, 'text-gray-500 hover:bg-gray-200/70 hover:text-gray-900 dark:text-gray-400 dark:hover:bg-gray-800 dark:hover:text-gray-100')}
      data-testid={testId}
    >
      {children}
    </button>
  );
}
