// Below the text: the scene's words, its chapter's words, and whether the text is saved.
const grouping = new Intl.NumberFormat();

export function StatusBar({
  wordCount,
  chapterWords,
  sceneOpen,
  isSaving,
  isDirty,
  saveError = '',
}: {
  wordCount: number;
  /** The open scene's chapter total, when the chapter is known. */
  chapterWords: number | null;
  sceneOpen: boolean;
  isSaving: boolean;
  isDirty: boolean;
  /** Why the unsaved text did not save (it is tried again); shown instead of nothing. */
  saveError?: string;
}) {
  return (
    <div data-testid="editor-status" className="velnor-status flex select-none items-center gap-4 text-xs text-gray-500 dark:text-gray-400">
      <span data-testid="editor-word-count" className="tabular-nums">
        {grouping.format(wordCount)} words
      </span>
      {chapterWords !== null && (
        <span data-testid="editor-chapter-count" className="velnor-status-muted tabular-nums text-gray-400 dark:text-gray-500">
          Chapter: {grouping.format(chapterWords)} words
        </span>
      )}
      {isSaving ? (
        <span data-testid="editor-save-state" className="velnor-busy text-indigo-500 dark:text-indigo-400">
          Saving…
        </span>
      ) : sceneOpen && !isDirty ? (
        <span data-testid="editor-save-state" className="velnor-good text-green-700 dark:text-green-500">
          Saved
        </span>
      ) : sceneOpen && isDirty && saveError ? (
        <span data-testid="editor-save-state" role="status" title={saveError} className="velnor-bad font-medium text-red-700 dark:text-red-400">
          Not saved: {saveError}
        </span>
      ) : null}
    </div>
  );
}
