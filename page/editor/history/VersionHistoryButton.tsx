// The toolbar's version history: a button that opens the open scene's snapshots, previews one,
// compares it with the current text and hands it back to the editor. "Take snapshot…" keeps the
// text as the editor holds it under a name, until the writer removes it. Restoring asks the core
// to keep the current text as a snapshot first, so a restore can itself be undone from here.
// Versions are fetched on each opening; the selection survives closing and reopening, and is
// cleared when another scene opens.
import { DOMSerializer } from '@tiptap/pm/model';
import { Camera, GitCompare, History, RotateCcw, Trash2 } from 'lucide-react';
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { call } from '@/lib/bridge';
import type { SceneVersion } from '@/lib/records';
import { confirmThen, cx, Modal, reportFailure } from '@/ui';
import { getActiveSceneEditor } from '../active-editor';
import { parseContent, serializeContent } from '../content-format';
import { countWords } from '../count-words';
import { sceneSchema } from '../extensions';
import { compareVersions } from './compare';
import { formatRelativeAge } from './relative-age';

export const RESTORE_QUESTION = 'Restore this version? Your current content will be overwritten.';
export const REMOVE_QUESTION = 'Remove this snapshot? It cannot be brought back.';

export interface VersionHistoryButtonProps {
  sceneId: string;
  /** Puts the version's HTML in place of the text, as one undoable change; saved as usual. */
  onRestore: (html: string) => void;
  /** Draws the button; the toolbar gives its own look. */
  renderButton?: (open: () => void) => React.ReactNode;
}

// The text as the editor holds it now (it may be ahead of what is stored).
function currentText(): { content: string; wordCount: number } | null {
  const handle = getActiveSceneEditor();
  if (!handle) return null;
  const { doc } = handle.editor.state;
  return { content: serializeContent(doc), wordCount: countWords(doc) };
}

const buttonClass =
  'inline-flex items-center gap-1.5 rounded-md px-3 py-1.5 text-xs font-medium transition-colors focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-indigo-500';
const quietButton = `${buttonClass} text-gray-700 hover:bg-gray-100 dark:text-gray-200 dark:hover:bg-gray-700`;

export function VersionHistoryButton({ sceneId, onRestore, renderButton }: VersionHistoryButtonProps) {
  const [open, setOpen] = useState(false);
  const [versions, setVersions] = useState<SceneVersion[]>([]);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [comparing, setComparing] = useState(false);
  const [naming, setNaming] = useState(false);

  useEffect(() => {
    setSelectedId(null);
    setVersions([]);
    setComparing(false);
  }, [sceneId]);

  const refresh = () =>
    call('history.getSceneVersions', { sceneId }).then(
      (list) => setVersions(list),
      (error: Error) => console.error('[history]', error.message),
    );
  const show = () => {
    setOpen(true);
    void refresh();
  };

  const selected = versions.find((v) => v.id === selectedId) ?? null;
  const restore = (version: SceneVersion) => {
    const content = version.content ?? '';
    const current = currentText();
    if (!content || !current) return;
    void confirmThen(RESTORE_QUESTION, async () => {
      // Nothing is overwritten unless the current text was kept.
      try {
        await call('history.restoreVersion', { sceneId, versionId: version.id, ...current });
      } catch (error) {
        reportFailure('Restoring the version')(error);
        return;
      }
      onRestore(content);
      setOpen(false);
    });
  };
  const remove = (version: SceneVersion) =>
    void confirmThen(REMOVE_QUESTION, () =>
      call('history.removeSnapshot', { versionId: version.id }).then(() => {
        setSelectedId(null);
        return refresh();
      }, reportFailure('Removing the snapshot')),
    );
  const takeSnapshot = (name: string) => {
    const current = currentText();
    setNaming(false);
    if (!current || !name.trim()) return;
    void call('history.takeSnapshot', { sceneId, name: name.trim(), ...current }).then((version) => {
      setSelectedId(version.id);
      return refresh();
    }, reportFailure('Taking the snapshot'));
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
      <Modal open={open} onClose={() => setOpen(false)} title="Version History" width={comparing ? 1040 : 672}>
        <div className="flex min-h-64" data-testid="version-history">
          <div className="flex w-48 shrink-0 flex-col gap-1 pr-4">
            {naming ? (
              <SnapshotNameField onSubmit={takeSnapshot} onCancel={() => setNaming(false)} />
            ) : (
              <button type="button" className={cx(quietButton, 'mb-1 justify-center border border-gray-200 dark:border-gray-600')} onClick={() => setNaming(true)}>
                <Camera size={13} aria-hidden />
                Take snapshot…
              </button>
            )}
            <div className="space-y-1 overflow-y-auto" data-testid="version-list">
              {versions.length === 0 ? (
                <p className="flex h-full items-center justify-center text-center text-sm text-gray-500 dark:text-gray-400">No snapshots yet.</p>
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
          </div>
          <div className="w-px shrink-0 bg-gray-200 dark:bg-gray-700" />
          <div className="min-w-0 flex-1 pl-4">
            {selected ? (
              <div className="flex h-full flex-col">
                {comparing ? <Comparison content={selected.content ?? ''} /> : <VersionPreview content={selected.content ?? ''} />}
                <div className="mt-3 flex flex-wrap justify-end gap-2">
                  {selected.name && (
                    <button type="button" className={quietButton} onClick={() => remove(selected)}>
                      <Trash2 size={13} aria-hidden />
                      Remove
                    </button>
                  )}
                  <button type="button" className={quietButton} aria-pressed={comparing} onClick={() => setComparing((c) => !c)}>
                    <GitCompare size={13} aria-hidden />
                    {comparing ? 'Show this version' : 'Compare with current'}
                  </button>
                  <button
                    type="button"
                    onClick={() => restore(selected)}
                    className={`${buttonClass} bg-indigo-600 text-white hover:bg-indigo-700`}
                  >
                    <RotateCcw size={13} aria-hidden />
                    Restore this version
                  </button>
                </div>
              </div>
            ) : (
              <p className="flex h-full items-center justify-center text-sm text-gray-500 dark:text-gray-400">Select a version to preview.</p>
            )}
          </div>
        </div>
      </Modal>
    </>
  );
}

function SnapshotNameField({ onSubmit, onCancel }: { onSubmit: (name: string) => void; onCancel: () => void }) {
  const [name, setName] = useState('');
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => field.current?.focus(), []);
  return (
    <form
      className="mb-1 space-y-1.5"
      data-testid="snapshot-name"
      onSubmit={(event) => {
        event.preventDefault();
        onSubmit(name);
      }}
    >
      <input
        ref={field}
        aria-label="Snapshot name"
        placeholder="Name this version"
        value={name}
        onChange={(event) => setName(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Escape') {
            event.stopPropagation();
            onCancel();
          }
        }}
        className="w-full rounded-md border border-gray-300 bg-white px-2 py-1 text-xs text-gray-900 focus:border-indigo-500 focus:outline-none focus:ring-1 focus:ring-indigo-500 dark:border-gray-600 dark:bg-gray-800 dark:text-gray-100"
      />
      <div className="flex justify-end gap-1">
        <button type="button" className={quietButton} onClick={onCancel}>
          Cancel
        </button>
        <button type="submit" disabled={!name.trim()} className={`${buttonClass} bg-indigo-600 text-white hover:bg-indigo-700 disabled:opacity-40`}>
          Save
        </button>
      </div>
    </form>
  );
}

// The version beside the current text, removed and added words marked.
function Comparison({ content }: { content: string }) {
  // The live document as it is: no need to write it out and read it again.
  const sides = useMemo(() => compareVersions(content, getActiveSceneEditor()?.editor.state.doc ?? '', sceneSchema()), [content]);
  return (
    <div className="velnor-compare flex min-h-0 gap-3" data-testid="version-compare">
      <ComparedSide caption="This version" parts={sides.version} changedTag="del" testId="compare-version" />
      <ComparedSide caption="Current text" parts={sides.current} changedTag="ins" testId="compare-current" />
    </div>
  );
}

function ComparedSide({
  caption,
  parts,
  changedTag: Changed,
  testId,
}: {
  caption: string;
  parts: { text: string; changed: boolean }[];
  changedTag: 'del' | 'ins';
  testId: string;
}) {
  return (
    <section className="flex min-w-0 flex-1 flex-col rounded-lg border border-gray-200 dark:border-gray-700" aria-label={caption} data-testid={testId}>
      <h3 className="border-b border-gray-100 px-3 py-2 text-[11px] font-bold uppercase tracking-wider text-gray-600 dark:border-gray-700 dark:text-gray-400">{caption}</h3>
      {/* Focusable so the keyboard can scroll a long version. */}
      <div className="max-h-[50vh] min-h-[6rem] overflow-y-auto px-3 py-2" tabIndex={0} role="region" aria-label={`${caption}, scrollable`}>
        <p className="whitespace-pre-wrap break-words font-serif text-sm leading-relaxed text-gray-800 dark:text-gray-100">
          {parts.map((p, i) => (p.changed ? <Changed key={i}>{p.text}</Changed> : <span key={i}>{p.text}</span>))}
        </p>
      </div>
    </section>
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
