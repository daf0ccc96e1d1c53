import { FilePen, GitBranch, MapPin, Users } from 'lucide-react';
import { useMemo, useState } from 'react';
import { library, useBible, useLibrary } from '@/lib/stores';
import { Select, cx, formatWordCount, reportFailure } from '@/ui';
import { crossRefScenes, crossRefSummary, type CrossRefMode } from './crossref-rules';

/** The scenes a chosen character narrates, or that a chosen location holds. */
export function CrossReferencePanel() {
  const storyId = useLibrary((s) => s.activeStoryId);
  const scenes = useLibrary((s) => s.scenes);
  const chapters = useLibrary((s) => s.chapters);
  const characters = useBible((s) => s.characters);
  const locations = useBible((s) => s.locations);
  const [mode, setMode] = useState<CrossRefMode>('character');
  const [chosen, setChosen] = useState('');

  const rows = useMemo(
    () => (storyId && chosen ? crossRefScenes(scenes, chapters, storyId, mode, chosen) : []),
    [scenes, chapters, storyId, mode, chosen],
  );
  if (!storyId) return null;

  const records = mode === 'character' ? characters : locations;
  const switchTo = (next: CrossRefMode) => {
    setMode(next);
    setChosen('');
  };
  const modeButton = (value: CrossRefMode, Icon: typeof Users, label: string) => (
    <button
      type="button"
      onClick={() => switchTo(value)}
      data-active={mode === value || undefined}
      className={cx(
        'flex flex-1 items-center justify-center gap-1 rounded-md py-1.5 text-xs font-medium transition-colors',
        mode === value
          ? 'bg-indigo-50 text-indigo-700 dark:bg-indigo-500/15 dark:text-indigo-300'
          : 'text-gray-600 hover:bg-gray-100 dark:text-gray-400 dark:hover:bg-gray-800',
      )}
    >
      <Icon size={13} /> {label}
    </button>
  );

  return (
    <aside
      className="flex h-full w-72 shrink-0 flex-col border-r border-gray-200 bg-white dark:border-gray-800 dark:bg-gray-900"
      data-testid="panel-crossref"
    >
      <header className="space-y-2 border-b border-gray-200 p-3 dark:border-gray-800">
        <div className="flex items-center gap-2">
          <GitBranch size={16} className="text-indigo-500" />
          <h2 className="text-sm font-semibold text-gray-900 dark:text-gray-100">Cross-Reference</h2>
        </div>
        <div className="flex gap-1">
          {modeButton('character', Users, 'Characters')}
          {modeButton('location', MapPin, 'Locations')}
        </div>
        <Select
          compact
          options={[{ value: '', label: `— Select ${mode} —` }, ...records.map((r) => ({ value: r.id, label: r.name }))]}
          value={chosen}
          onChange={(e) => setChosen(e.target.value)}
          aria-label={mode === 'character' ? 'Character' : 'Location'}
          data-testid="crossref-choice"
        />
      </header>
      <div className="flex-1 overflow-y-auto p-2" data-testid="crossref-body">
        {!chosen ? (
          <p className="px-4 py-8 text-center text-xs italic text-gray-400">Select a {mode} to see all scenes.</p>
        ) : rows.length === 0 ? (
          <p className="px-4 py-8 text-center text-xs italic text-gray-400">No scenes found for this {mode}.</p>
        ) : (
          <>
            <p className="px-2 pb-2 text-xs text-gray-500 dark:text-gray-400" data-testid="crossref-summary">
              {crossRefSummary(rows.map((r) => r.scene))}
            </p>
            {rows.map(({ scene, chapterTitle }) => (
              <button
                key={scene.id}
                type="button"
                onClick={() => void library.setActiveScene(scene.id).catch(reportFailure('Opening the scene'))}
                className="block w-full rounded-md px-2 py-1.5 text-left hover:bg-gray-50 dark:hover:bg-gray-800/60"
                data-testid="crossref-row"
                data-scene-id={scene.id}
              >
                <span className="flex items-center gap-1.5 text-xs font-medium text-gray-800 dark:text-gray-200">
                  <FilePen size={12} className="shrink-0 text-gray-400" />
                  <span className="truncate">{scene.title || 'Untitled Scene'}</span>
                </span>
                <span className="mt-0.5 flex items-center gap-1.5 pl-[18px] text-[10px] text-gray-400">
                  <span className="truncate">{chapterTitle}</span>
                  {scene.mood && <span className="rounded-full bg-gray-100 px-1.5 text-gray-600 dark:bg-gray-800 dark:text-gray-300">{scene.mood}</span>}
                  {scene.timeline_date && <span className="truncate">🕐 {scene.timeline_date}</span>}
                  <span className="ml-auto shrink-0">{formatWordCount(scene.word_count ?? 0)}w</span>
                </span>
              </button>
            ))}
          </>
        )}
      </div>
    </aside>
  );
}
