// The toolbar's version history: a button that opens the open scene's snapshots, previews one and
// hands it back to the editor. Versions are fetched on each opening; the selection survives
// closing and reopening, and is cleared when another scene opens.
import { DOMSerializer } from '@tiptap/pm/model';
import { History, RotateCcw } from 'lucide-react';
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { call } from '@/lib/bridge';
import type { SceneVersion } from '@/lib/records';
import { confirmThen, cx, Modal } from '@/ui';
import { parseContent } from '../content-format';
import { sceneSchema } from '../extensions';
import { formatRelativeAge } from './relative-age';

export const RESTORE_QUESTION = 'Restore this version? Your current content will be overwritten.';

export interface VersionHistoryButtonProps {
  sceneId: string;
  /** Puts the version's HTML in place of the text, as one undoable change; saved as usual. */
  onRestore: (html: string) => void;
  /** Draws the button; the toolbar gives its own look. */
  renderButton?: (open: () => void) => React.ReactNode;
}

export function VersionHistoryButton({ sceneId, onRestore, renderButton }: VersionHistoryButtonProps) {
  const [open, setOpen] = useState(false);
  const [versions, setVersions] = useState<SceneVersion[]>([]);
  const [selectedId, setSelectedId] = useState<string | null>(null);

  useEffect(() => {
    setSelectedId(null);
    setVersions([]);
  }, [sceneId]);

  const show = () => {
    setOpen(true);
    call('history.getSceneVersions', { sceneId }).then(
      (list) => setVersions(list),
      (error: Error) => console.error('[history]', error.message),
    );
  };

  const selected = versions.find((v) => v.id === selectedId) ?? null;
  const restore = (version: SceneVersion) => {
    const content = version.content ?? '';
    if (!content) return;
    void confirmThen(RESTORE_QUESTION, () => {
      onRestore(content);
      setOpen(false);
    });
  };

  return (
    <>
      {renderButton ? (
        renderButton(show)
      ) : (
        <button type="button" title="Version history" aria-label="Version history" onClick={show}>
          <History size={16} aria-hidden />
        </button>
      )}
      <Modal open={open} onClose={() => setOpen(false)} title="Version History" width={672}>
        <div className="flex min-h-64" data-testid="version-history">
          <div className="w-48 shrink-0 space-y-1 overflow-y-auto pr-4" data-testid="version-list">
            {versions.length === 0 ? (
              <p className="flex h-full items-center justify-center text-center text-sm text-gray-400">No snapshots yet.</p>
            ) : (
              versions.map((version) => (
                <button
                  key={version.id}
                  type="button"
                  data-testid="version-row"
                  aria-pressed={version.id === selectedId}
                  onClick={() => setSelectedId(version.id)}
                  className={cx(
                    'block w-full rounded-md px-3 py-2 text-left text-xs transition-colors',
                    version.id === selectedId
                      ? 'bg-indigo-50 text-indigo-700 dark:bg-indigo-500/15 dark:text-indigo-300'
                      : 'text-gray-700 hover:bg-gray-50 dark:text-gray-300 dark:hover:bg-gray-700/50',
                  )}
                >
                  {version.name ? (
                    <span className="block font-medium" data-testid="version-name">
                      {version.name}
                    </span>
                  ) : (
                    <span className="block font-medium">{formatRelativeAge(new Date(version.saved_at), new Date())}</span>
                  )}
                  <span className="block text-gray-600 dark:text-gray-400">{(version.word_count ?? 0).toLocaleString()} words</span>
                </button>
              ))
            )}
          </div>
          <div className="w-px shrink-0 bg-gray-200 dark:bg-gray-700" />
          <div className="min-w-0 flex-1 pl-4">
            {selected ? (
              <div className="flex h-full flex-col">
                <VersionPreview content={selected.content ?? ''} />
                <div className="mt-3 flex justify-end">
                  <button
                    type="button"
                    onClick={() => restore(selected)}
                    className="inline-flex items-center gap-1.5 rounded-md bg-indigo-600 px-3 py-1.5 text-xs font-medium text-white transition-colors hover:bg-indigo-700"
                  >
                    <RotateCcw size={13} aria-hidden />
                    Restore this version
                  </button>
                </div>
              </div>
            ) : (
              <p className="flex h-full items-center justify-center text-sm text-gray-400">Select a version to preview.</p>
            )}
          </div>
        </div>
      </Modal>
    </>
  );
}

// The version drawn through the editor's own schema, so stored markup can carry nothing else.
function VersionPreview({ content }: { content: string }) {
  const box = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const el = box.current;
    if (!el) return;
    const schema = sceneSchema();
    const doc = parseContent(content, schema);
    el.replaceChildren(DOMSerializer.fromSchema(schema).serializeFragment(doc.content));
  }, [content]);
  return (
    <div
      ref={box}
      data-testid="version-preview"
      className="velnor-prose velnor-version-preview max-h-56 overflow-y-auto text-sm"
    />
  );
}
