// The application root: the library or one open story, the theme, the window-wide keys and the
// work that starts when the page loads.
import { useCallback, useEffect, useRef, useState } from 'react';
import { editorStore } from '@/editor/editor-store';
import { SpellingMenu, useSpelling } from '@/editor/spelling';
import { useExportDialog } from '@/export/dialog-state';
import { restoreFromBackup } from '@/export/restore';
import { call } from '@/lib/bridge';
import { UpdateBanner, UpdateController, bridgeUpdateHost, useUpdateState } from '@/update';
import { library, refreshLibraryMirror, refreshSettingsMirror, refreshSyncMirror, settings, useLibrary, useSettings } from '@/lib/stores';
import { lazyScreen } from '@/ui';
import { Dashboard, setBackupRestorer } from '@/workspace/dashboard';
import { LibrarySidebar } from '@/workspace/library';
import { ConflictDialog, SyncControl, followUnconfirmedText } from '@/sync';
import { installGlobalKeys } from './global-keys';
import { goalFormStore } from '@/lib/targets/goal-session';
import { startupMark } from '@/lib/startup-marks';
import type { TabId } from './tabs';
import { applyTheme } from './theme';
import './theme.css';
import './a11y.css';

type View = 'library' | 'story';

// The library view is in the first chunk; everything else loads when first shown (see
// `lazyScreen`). A new screen is added here, or beside the component that opens it.
const StoryView = lazyScreen(() => import('./StoryView').then((m) => m.StoryView));
const ShortcutsPanel = lazyScreen(() => import('@/workspace/shortcuts').then((m) => m.ShortcutsPanel));
const ExportDialog = lazyScreen(() => import('@/export').then((m) => m.ExportDialog));

function quietly(work: Promise<unknown>, component: string) {
  work.catch((error: Error) => console.error(`[${component}]`, error.message));
}

// The sync control in the library sidebar's foot.
function SyncFooter() {
  return (
    <div className="flex items-center px-4 py-2.5">
      <SyncControl />
    </div>
  );
}

export function App() {
  const [view, setView] = useState<View>('library');
  const [activeTab, setActiveTab] = useState<TabId>('structure');
  const [searchOpen, setSearchOpen] = useState(false);
  const [shortcutsOpen, setShortcutsOpen] = useState(false);
  const theme = useSettings((s) => s.theme);
  const activeStoryId = useLibrary((s) => s.activeStoryId);
  const storyLanguage = useLibrary((s) => s.stories.find((story) => story.id === s.activeStoryId)?.language ?? '');
  // The open story's language (or the writer's choice) checks the spelling everywhere in the window.
  useSpelling(activeStoryId, storyLanguage);
  const exportOpen = useExportDialog().open;
  const viewRef = useRef(view);
  viewRef.current = view;
  const [updates] = useState(() => new UpdateController(bridgeUpdateHost));
  const updateState = useUpdateState(updates);
  useEffect(() => updates.start(), [updates]);

  // Start-up: none of these waits for another. The library sidebar loads the stories itself.
  useEffect(() => {
    quietly(refreshLibraryMirror(), 'library');
    quietly(refreshSyncMirror(), 'sync');
    // Both at once: the core runs them in order and the snapshot is applied as its answer
    // arrives, before the load's events, so it can never land over the loaded preferences;
    // and the load no longer waits behind the library's rows being read.
    quietly(refreshSettingsMirror(), 'settings');
    quietly(settings.load().then(() => startupMark('settings-loaded')), 'settings');
  }, []);

  // The dashboard's restore button runs the backup import.
  useEffect(() => {
    setBackupRestorer(restoreFromBackup);
    return () => setBackupRestorer(null);
  }, []);

  useEffect(() => followUnconfirmedText(), []);

  // The theme, now and whenever the preference changes ("light" until they are loaded).
  useEffect(() => applyTheme(theme), [theme]);

  useEffect(
    () =>
      installGlobalKeys({
        toggleFocusMode: () => editorStore.toggleFocusMode(),
        toggleTypewriterMode: () => editorStore.toggleTypewriterMode(),
        toggleSearch: () => {
          if (viewRef.current !== 'story') return false;
          setSearchOpen((open) => !open);
          return true;
        },
        toggleShortcuts: () => setShortcutsOpen((open) => !open),
        toggleGoalForm: () => goalFormStore.set(!goalFormStore.get()),
      }),
    [],
  );

  const onStorySelect = useCallback((storyId: string) => {
    quietly(library.setActiveStory(storyId), 'library');
    quietly(library.setActiveScene(null), 'library');
    setActiveTab('structure');
    setView('story');
    quietly(call('bible.load', { storyId }), 'bible');
  }, []);

  const backToLibrary = useCallback(() => {
    quietly(library.setActiveStory(null), 'library');
    quietly(library.setActiveScene(null), 'library');
    setView('library');
  }, []);

  return (
    // The content ends above the room an update banner takes (none without a banner).
    <div className="flex h-full overflow-hidden bg-white pb-[var(--velnor-banner-space,0px)] text-gray-900 dark:bg-gray-900 dark:text-gray-100" data-view={view}>
      {view === 'library' ? (
        <>
          <LibrarySidebar onStorySelect={onStorySelect} footer={<SyncFooter />} />
          <Dashboard onStorySelect={onStorySelect} />
        </>
      ) : (
        <StoryView
          activeTab={activeTab}
          searchOpen={searchOpen}
          onTab={setActiveTab}
          onBack={backToLibrary}
          onToggleSearch={() => setSearchOpen((open) => !open)}
        />
      )}
      {shortcutsOpen && <ShortcutsPanel open onClose={() => setShortcutsOpen(false)} />}
      {exportOpen && <ExportDialog />}
      {/* Over the library or an open story alike: a conflict is offered wherever the writer is. */}
      <ConflictDialog />
      <SpellingMenu />
      <UpdateBanner state={updateState} onInstall={updates.install} onDismiss={updates.dismiss} onRetry={updates.checkNow} />
    </div>
  );
}
