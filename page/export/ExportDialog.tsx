import { Settings } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useLibrary } from '@/lib/stores';
import { cx, Modal } from '@/ui';
import { closeExportDialog, useExportDialog } from './dialog-state';
import { FormatTab } from './FormatTab';
import { SettingsTab } from './SettingsTab';

type Tab = 'format' | 'settings';

/** The export dialog: pick a format to export the story, or change what the documents show. */
export function ExportDialog() {
  const { open, storyId } = useExportDialog();
  const [tab, setTab] = useState<Tab>('format');
  // The story named when the dialog was opened, else the active one; only a live story counts.
  const story = useLibrary((s) => {
    const id = storyId ?? s.activeStoryId;
    return (id && s.stories.find((candidate) => candidate.id === id && !candidate.deleted_at)) || null;
  });

  useEffect(() => {
    if (open) setTab('format');
  }, [open]);

  return (
    <Modal open={open} onClose={closeExportDialog} title="Export" width={448}>
      <div data-testid="export-dialog">
        <div role="tablist" className="-mt-1 mb-4 flex gap-5 border-b border-gray-200 dark:border-gray-700">
          <TabButton active={tab === 'format'} onClick={() => setTab('format')}>
            Format
          </TabButton>
          <TabButton active={tab === 'settings'} onClick={() => setTab('settings')}>
            <Settings size={14} aria-hidden="true" />
            Settings
          </TabButton>
        </div>
        {tab === 'format' ? <FormatTab story={story} /> : <SettingsTab />}
      </div>
    </Modal>
  );
}

function TabButton({ active, onClick, children }: { active: boolean; onClick: () => void; children: React.ReactNode }) {
  return (
    <button
      type="button"
      role="tab"
      aria-selected={active}
      onClick={onClick}
      className={cx(
        '-mb-px flex items-center gap-1.5 border-b-2 pb-2 text-sm font-medium transition-colors focus-visible:outline-none',
        active
          ? 'border-indigo-600 text-indigo-600 dark:border-indigo-400 dark:text-indigo-400'
          : 'border-transparent text-gray-500 hover:text-gray-700 dark:text-gray-400 dark:hover:text-gray-200',
      )}
    >
      {children}
    </button>
  );
}
