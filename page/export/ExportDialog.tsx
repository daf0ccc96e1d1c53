import { Settings } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useLibrary } from '@/lib/stores';
import { cx, Modal, tabKeyTarget } from '@/ui';
import { ChaptersTab } from './ChaptersTab';
import { closeExportDialog, useExportDialog } from './dialog-state';
import { useExportChapters } from './export-chapters';
import { FormatTab } from './FormatTab';
import { SettingsTab } from './SettingsTab';

type Tab = 'format' | 'chapters' | 'settings';
const TABS: Tab[] = ['format', 'chapters', 'settings'];

/**
 * The export dialog: pick a format to export the story, choose which of its chapters go out, or
 * change what the documents show.
 */
export function ExportDialog() {
  const { open, storyId } = useExportDialog();
  const [tab, setTab] = useState<Tab>('format');
  // The story named when the dialog was opened, else the active one; only a live story counts.
  const story = useLibrary((s) => {
    const id = storyId ?? s.activeStoryId;
    return (id && s.stories.find((candidate) => candidate.id === id && !candidate.deleted_at)) || null;
  });

  const chapters = useExportChapters(story?.id ?? null, open);

  useEffect(() => {
    if (open) setTab('format');
  }, [open]);

  return (
    <Modal open={open} onClose={closeExportDialog} title="Export" width={448}>
      <div data-testid="export-dialog">
        <div
          role="tablist"
          aria-label="Export"
          onKeyDown={(event) => {
            const next = tabKeyTarget(event.key, TABS, tab);
            if (!next) return;
            event.preventDefault();
            setTab(next);
            event.currentTarget.querySelector<HTMLElement>(`[data-tab="${next}"]`)?.focus();
          }}
          className="-mt-1 mb-4 flex gap-5 border-b border-gray-200 dark:border-gray-700">
          <TabButton id="format" active={tab === 'format'} onClick={() => setTab('format')}>
            Format
          </TabButton>
          <TabButton id="chapters" active={tab === 'chapters'} onClick={() => setTab('chapters')}>
            Chapters
          </TabButton>
          <TabButton id="settings" active={tab === 'settings'} onClick={() => setTab('settings')}>
            <Settings size={14} aria-hidden="true" />
            Settings
          </TabButton>
        </div>
        <div role="tabpanel" id="export-tab-panel" aria-labelledby={`export-tab-${tab}`}>
          {tab === 'format' && <FormatTab story={story} chapters={chapters} onChooseChapters={() => setTab('chapters')} />}
          {tab === 'chapters' && <ChaptersTab story={story} chapters={chapters} />}
          {tab === 'settings' && <SettingsTab />}
        </div>
      </div>
    </Modal>
  );
}

function TabButton({ id, active, onClick, children }: { id: Tab; active: boolean; onClick: () => void; children: React.ReactNode }) {
  return (
    <button
      type="button"
      role="tab"
      id={`export-tab-${id}`}
      aria-controls="export-tab-panel"
      data-tab={id}
      aria-selected={active}
      tabIndex={active ? 0 : -1}
      onClick={onClick}
      className={cx(
        '-mb-px flex items-center gap-1.5 border-b-2 pb-2 text-sm font-medium transition-colors focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-indigo-500',
        active
          ? 'border-indigo-600 text-indigo-600 dark:border-indigo-400 dark:text-indigo-400'
          : 'border-transparent text-gray-500 hover:text-gray-700 dark:text-gray-400 dark:hover:text-gray-200',
      )}
    >
      {children}
    </button>
  );
}
