// The cross-scene search: a phrase looked up in the titles and texts of the active story's scenes.
// The search itself runs in the core over the library it holds; this dialog asks again whenever
// the query or the scenes and chapters in memory change (so a save shows at once).
import { FileText, Search, X } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { call, type SceneSearchResult } from '@/lib/bridge';
import { useLibrary } from '@/lib/stores';
import { cx, useDialogLayer } from '@/ui';

export const MIN_QUERY_LENGTH = 2;

export interface SceneSearchDialogProps {
  onClose: () => void;
  onOpenScene: (sceneId: string) => void;
  /** Drawn above the full-window editor of focus mode instead of over the editor area. */
  overFocusMode?: boolean;
}

/** The results for a query; answers that arrive after a newer question are dropped. */
function useSceneSearch(query: string): SceneSearchResult[] {
  const [results, setResults] = useState<SceneSearchResult[]>([]);
  const scenes = useLibrary((s) => s.scenes);
  const chapters = useLibrary((s) => s.chapters);
  const storyId = useLibrary((s) => s.activeStoryId);
  const asked = useRef(0);
  useEffect(() => {
    const ticket = ++asked.current;
    if (query.length < MIN_QUERY_LENGTH || query.trim() === '') {
      setResults([]);
      return;
    }
    call('search.scenes', { query }).then(
      (found) => ticket === asked.current && setResults(found),
      (error: Error) => console.error('[search]', error.message),
    );
  }, [query, scenes, chapters, storyId]);
  return results;
}

export function SceneSearchDialog({ onClose, onOpenScene, overFocusMode = false }: SceneSearchDialogProps) {
  const [query, setQuery] = useState('');
  const input = useRef<HTMLInputElement>(null);
  const panel = useRef<HTMLDivElement>(null);
  const results = useSceneSearch(query);
  // The query field takes the focus as the dialog opens, so Escape and typing reach it at once.
  useDialogLayer(true, onClose, panel, input);

  const short = query.length < MIN_QUERY_LENGTH;
  return (
    <div
      data-testid="scene-search"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
      className={cx('inset-0 flex justify-center bg-black/30 px-4 pt-16', overFocusMode ? 'fixed z-[110]' : 'absolute z-20')}
    >
      <div
        ref={panel}
        role="dialog"
        aria-modal="true"
        aria-label="Search all scenes"
        tabIndex={-1}
        className="h-fit outline-none w-full max-w-xl overflow-hidden rounded-xl border border-gray-200 bg-white shadow-2xl dark:border-gray-700 dark:bg-gray-800"
      >
        <div className="flex items-center gap-2 border-b border-gray-200 px-4 py-3 dark:border-gray-700">
          <Search size={16} className="shrink-0 text-gray-400" aria-hidden />
          <input
            ref={input}
            type="text"
            value={query}
            placeholder="Search across all scenes…"
            aria-label="Search across all scenes"
            data-testid="scene-search-query"
            onChange={(event) => setQuery(event.target.value)}
            className="min-w-0 flex-1 bg-transparent text-sm text-gray-900 outline-none placeholder:text-gray-400 dark:text-gray-100"
          />
          <button
            type="button"
            title="Close"
            aria-label="Close"
            onClick={onClose}
            className="rounded-md p-1 text-gray-400 hover:bg-gray-100 hover:text-gray-700 dark:hover:bg-gray-700 dark:hover:text-gray-200"
          >
            <X size={16} aria-hidden />
          </button>
        </div>
        <div className="max-h-96 overflow-y-auto" data-testid="scene-search-results">
          {short ? (
            <p className="px-4 py-6 text-center text-sm text-gray-400">Type at least 2 characters to search.</p>
          ) : results.length === 0 ? (
            <p className="px-4 py-6 text-center text-sm text-gray-400">No results found.</p>
          ) : (
            <ul>
              {results.map((result) => (
                <li key={result.sceneId}>
                  <button
                    type="button"
                    data-testid="scene-search-result"
                    onClick={() => {
                      onOpenScene(result.sceneId);
                      onClose();
                    }}
                    className="block w-full border-b border-gray-100 px-4 py-3 text-left transition-colors last:border-b-0 hover:bg-gray-50 dark:border-gray-700/60 dark:hover:bg-gray-700/50"
                  >
                    <span className="flex items-center gap-2">
                      <FileText size={14} className="shrink-0 text-gray-400" aria-hidden />
                      <span className="min-w-0 flex-1 truncate text-sm font-medium text-gray-900 dark:text-gray-100">
                        {result.title}
                      </span>
                      {result.chapterTitle && (
                        <span className="shrink-0 text-xs text-gray-400">{result.chapterTitle}</span>
                      )}
                    </span>
                    {result.excerpt && (
                      <span className="mt-1 line-clamp-2 block pl-5 text-xs leading-relaxed text-gray-500 dark:text-gray-400">
                        {result.excerpt}
                      </span>
                    )}
                  </button>
                </li>
              ))}
            </ul>
          )}
        </div>
      </div>
    </div>
  );
}
