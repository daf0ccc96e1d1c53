import { useMemo, useRef, useState } from 'react';
import { SceneEditor, useActiveStory, useEditorStore } from '@/editor';
import { library } from '@/lib/stores';
import { lazyScreen } from '@/ui';
import { SceneSearchDialog } from '@/search';
import { StructureNavigator } from '@/workspace/structure';
import { CharactersPanel, LocationsPanel } from '@/workspace/bible';
import { Corkboard } from '@/workspace/corkboard';
import { OutlineView } from '@/workspace/outline';
import { CrossReferencePanel } from '@/workspace/crossref';
import { TimelineView } from '@/workspace/timeline';
import { ProgressView } from '@/workspace/progress';
import { RelationshipsView } from '@/workspace/relationships';
import { WorldNotesPanel } from '@/workspace/worldnotes';
import { LeftRail, STORY_TAB_PANEL } from './LeftRail';
import { TabPlaceholder } from './TabPlaceholder';
import { STORY_TABS, type TabId } from './tabs';

const SettingsPanel = lazyScreen(() => import('@/workspace/settings').then((m) => m.SettingsPanel));

// Hidden without taking its elements out of the page: "display: none" would tear down the layout
// of all of them, and showing it again build it anew, which costs more than the board's own
// opening. Skipped content is neither laid out, painted, focused nor read out.
const HIDDEN_KEPT = { contentVisibility: 'hidden', width: 0 } as const;

/** One open story: the rail, the tab's panel and, beside it, the scene editor. */
export function StoryView({
  activeTab,
  searchOpen,
  onTab,
  onBack,
  onToggleSearch,
}: {
  activeTab: TabId;
  searchOpen: boolean;
  onTab: (tab: TabId) => void;
  onBack: () => void;
  onToggleSearch: () => void;
}) {
  const tab = STORY_TABS.find((t) => t.id === activeTab) ?? STORY_TABS[0];
  const isFocusMode = useEditorStore((s) => s.isFocusMode);
  const story = useActiveStory();
  const [settingsOpen, setSettingsOpen] = useState(false);
  // The navigator of a long story holds tens of thousands of elements: removing them cost the
  // board and the timeline a good part of their opening, and making them again the way back. A
  // whole-screen tab opened from the navigator therefore only hides it, and the same element is
  // given each time so that a change of tab does not draw it again.
  const sideTab = useRef(tab.id);
  if (!tab.whole) sideTab.current = tab.id;
  const navigatorKept = sideTab.current === 'structure';
  const latest = useRef({ onToggleSearch, onTab });
  latest.current = { onToggleSearch, onTab };
  const navigator = useMemo(
    () => <StructureNavigator onSearch={() => latest.current.onToggleSearch()} onOpenCorkboard={() => latest.current.onTab('corkboard')} />,
    [],
  );
  const openScene = (sceneId: string) => {
    library.setActiveScene(sceneId).catch((error: Error) => console.error('[library]', error.message));
    onTab('structure');
  };
  return (
    <div className="flex h-full w-full bg-white dark:bg-gray-900" data-testid="story-view">
      {/* The window's heading for assistive technologies; the story's title shows in each panel. */}
      <h1 className="sr-only">{story?.title || 'Untitled Story'}</h1>
      <LeftRail activeTab={tab.id} onTab={onTab} onBack={onBack} onSettings={() => setSettingsOpen(true)} />
      {/* Everything beside the rail is what the chosen tab shows. */}
      <div role="tabpanel" id={STORY_TAB_PANEL} aria-labelledby={`story-tab-${tab.id}`} className="flex min-w-0 flex-1">
        {navigatorKept && (
          <div className="flex shrink-0" style={tab.id === 'structure' ? undefined : HIDDEN_KEPT} data-kept-hidden={tab.id !== 'structure' || undefined}>
            {navigator}
          </div>
        )}
        {tab.whole ? (
          <main className="flex min-w-0 flex-1">
            {tab.id === 'corkboard' ? (
              <Corkboard onExit={() => onTab('structure')} />
            ) : tab.id === 'outline' ? (
              <OutlineView onExit={() => onTab('structure')} />
            ) : tab.id === 'timeline' ? (
              <TimelineView />
            ) : tab.id === 'progress' ? (
              <ProgressView />
            ) : tab.id === 'relationships' ? (
              <RelationshipsView />
            ) : (
              <TabPlaceholder tab={tab} onExit={() => onTab('structure')} />
            )}
          </main>
        ) : (
          <>
            {tab.id === 'structure' ? null : tab.id === 'characters' ? (
              <CharactersPanel />
            ) : tab.id === 'locations' ? (
              <LocationsPanel />
            ) : tab.id === 'worldnotes' ? (
              <WorldNotesPanel />
            ) : tab.id === 'crossref' ? (
              <CrossReferencePanel />
            ) : (
              <TabPlaceholder tab={tab} />
            )}
            <main className="relative flex min-w-0 flex-1" data-testid="editor-area">
              <SceneEditor />
              {searchOpen && (
                <SceneSearchDialog onClose={onToggleSearch} onOpenScene={openScene} overFocusMode={isFocusMode} />
              )}
            </main>
          </>
        )}
      </div>
      {settingsOpen && <SettingsPanel open onClose={() => setSettingsOpen(false)} />}
    </div>
  );
}
