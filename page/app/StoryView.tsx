import { SceneEditor, useEditorStore } from '@/editor';
import { library } from '@/lib/stores';
import { SceneSearchDialog } from '@/search';
import { StructureNavigator } from '@/workspace/structure';
import { LeftRail } from './LeftRail';
import { TabPlaceholder } from './TabPlaceholder';
import { STORY_TABS, type TabId } from './tabs';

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
  const openScene = (sceneId: string) => {
    library.setActiveScene(sceneId).catch((error: Error) => console.error('[library]', error.message));
    onTab('structure');
  };
  return (
    <div className="flex h-full w-full bg-white dark:bg-gray-900" data-testid="story-view">
      <LeftRail activeTab={tab.id} onTab={onTab} onBack={onBack} />
      {tab.whole ? (
        <TabPlaceholder tab={tab} onExit={() => onTab('structure')} />
      ) : (
        <>
          {tab.id === 'structure' ? (
            <StructureNavigator onSearch={onToggleSearch} onOpenCorkboard={() => onTab('corkboard')} />
          ) : (
            <TabPlaceholder tab={tab} />
          )}
          <div className="relative flex min-w-0 flex-1" data-testid="editor-area">
            <SceneEditor />
            {searchOpen && (
              <SceneSearchDialog onClose={onToggleSearch} onOpenScene={openScene} overFocusMode={isFocusMode} />
            )}
          </div>
        </>
      )}
    </div>
  );
}
