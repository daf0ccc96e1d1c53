import { Search, X } from 'lucide-react';

/** Lies over the editor area while the search flag is set; stands in for the cross-scene search. */
export function SearchPanel({ onClose }: { onClose: () => void }) {
  return (
    <div className="absolute inset-0 z-20 flex justify-center bg-white/70 p-8 backdrop-blur-sm dark:bg-gray-900/70" data-testid="search-panel">
      <div className="h-fit w-full max-w-xl rounded-xl border border-gray-200 bg-white p-4 shadow-xl dark:border-gray-700 dark:bg-gray-800">
        <div className="flex items-center gap-2">
          <Search size={16} className="text-gray-400" />
          <h2 className="flex-1 text-sm font-semibold text-gray-800 dark:text-gray-100">Search all scenes</h2>
          <button
            type="button"
            title="Close"
            aria-label="Close"
            onClick={onClose}
            className="rounded-md p-1 text-gray-400 hover:bg-gray-100 hover:text-gray-700 dark:hover:bg-gray-700 dark:hover:text-gray-200"
          >
            <X size={16} />
          </button>
        </div>
        <p className="mt-3 text-xs text-gray-500 dark:text-gray-400">Searching across scenes is not available in this version of Velnor.</p>
      </div>
    </div>
  );
}
