// The conflict dialog: both versions of a record edited on two devices, in full and side by side
// with the words that differ marked; the writer keeps one, or for a scene both, or decides later
// (the close button, Escape and the backdrop decide later too: the conflict stays waiting).
import { useEffect, useMemo, useState } from 'react';
import { diffSide, wordDiff } from '@/lib/word-diff';
import { sync, useSync, type SyncConflict } from '@/lib/stores';
import { Button, Modal, reportFailure } from '@/ui';
import { clampPosition, conflictSentence, conflictTitle, versionText } from './conflict-preview';
import { decideLater, firstUnseen, keepOnlyWaiting, offersDialog, useConflictOffer } from './conflict-offer';

type Choice = 'local' | 'server' | 'both';

function Version({ caption, parts, testId }: { caption: string; parts: { text: string; changed: boolean }[]; testId: string }) {
  return (
    <section className="flex min-w-0 flex-1 flex-col rounded-lg border border-gray-200 dark:border-gray-700" aria-label={caption} data-testid={testId}>
      <h3 className="border-b border-gray-100 px-3 py-2 text-[11px] font-bold uppercase tracking-wider text-gray-500 dark:border-gray-700 dark:text-gray-400">{caption}</h3>
      {/* Focusable so the keyboard can scroll a long version. */}
      <div className="max-h-[45vh] min-h-[6rem] overflow-y-auto px-3 py-2" tabIndex={0} data-testid={`${testId}-text`}>
        <p className="whitespace-pre-wrap break-words font-serif text-sm leading-relaxed text-gray-800 dark:text-gray-100">
          {parts.map((p, i) =>
            p.changed ? (
              <mark key={i} className="rounded-sm bg-amber-200 text-gray-900 dark:bg-amber-300 dark:text-gray-900">
                {p.text}
              </mark>
            ) : (
              <span key={i}>{p.text}</span>
            ),
          )}
        </p>
      </div>
    </section>
  );
}

function Compared({ conflict }: { conflict: SyncConflict }) {
  const sides = useMemo(() => {
    const local = versionText(conflict.localVersion, conflict.serverVersion);
    const cloud = versionText(conflict.serverVersion, conflict.localVersion);
    const parts = wordDiff(local, cloud);
    return { local: diffSide(parts, 'before'), cloud: diffSide(parts, 'after') };
  }, [conflict]);
  return (
    <div className="mb-5 flex gap-3">
      <Version caption="This device" parts={sides.local} testId="conflict-local" />
      <Version caption="Cloud version" parts={sides.cloud} testId="conflict-cloud" />
    </div>
  );
}

export function ConflictDialog() {
  const conflicts = useSync((s) => s.conflicts);
  const offer = useConflictOffer();
  const [position, setPosition] = useState(0);
  const [busy, setBusy] = useState<Choice | null>(null);
  // The conflict whose cloud version changed while the writer was deciding: it is shown anew.
  const [askedAgain, setAskedAgain] = useState<string | null>(null);
  const ids = conflicts.map((c) => c.id);
  const open = offersDialog(offer, ids);
  const unseen = ids.filter((id) => !offer.deferred.has(id)).join(' ');

  const waiting = ids.join(' ');
  useEffect(() => keepOnlyWaiting(waiting ? waiting.split(' ') : []), [waiting]);
  // A new list keeps the position, or the last entry when it is now past the end.
  useEffect(() => setPosition((p) => clampPosition(p, conflicts.length)), [conflicts.length]);
  // Brought up by a conflict not seen before: that one first.
  useEffect(() => {
    if (unseen && !offer.requested) setPosition(firstUnseen(offer, ids));
    // Only a change in what is unseen moves the position.
  }, [unseen]);

  if (!open) return null;
  const at = clampPosition(position, conflicts.length);
  const conflict = conflicts[at];

  async function choose(choice: Choice) {
    setBusy(choice);
    try {
      const settled =
        choice === 'both' ? (await sync.keepBoth(conflict.id)).sceneId !== null : (await sync.resolveConflict(conflict.id, choice)).settled;
      setAskedAgain(settled ? null : conflict.id);
    } catch (error) {
      reportFailure('Resolving the conflict')(error);
    } finally {
      setBusy(null);
    }
  }

  return (
    <Modal open onClose={() => decideLater(ids)} width={960} title={<span data-testid="conflict-title">{conflictTitle(at, conflicts.length)}</span>} label="Sync Conflict">
      <div data-testid="conflict-dialog" data-conflict-id={conflict.id}>
        <p className="mb-4 text-sm text-gray-600 dark:text-gray-300" data-testid="conflict-names">
          {conflictSentence(conflict).map((piece, i) =>
            piece.strong ? (
              <strong key={i} className="text-gray-900 dark:text-gray-100">
                {piece.text}
              </strong>
            ) : (
              <span key={i}>{piece.text}</span>
            ),
          )}
        </p>
        {askedAgain === conflict.id && (
          <p role="status" data-testid="conflict-asked-again" className="mb-3 rounded-md bg-amber-50 px-3 py-2 text-sm text-amber-900 dark:bg-amber-900/30 dark:text-amber-100">
            The other device saved a newer version while you were deciding. It is shown below: choose again.
          </p>
        )}
        <Compared conflict={conflict} />
        <p className="mb-4 text-xs text-gray-500 dark:text-gray-400">
          <mark className="rounded-sm bg-amber-200 px-1 text-gray-900 dark:bg-amber-300">Marked</mark> words differ between the two versions.
        </p>
        <div className="flex flex-wrap items-center justify-between gap-3">
          <Button variant="ghost" disabled={busy !== null} onClick={() => decideLater(ids)} data-testid="conflict-later">
            Decide later
          </Button>
          <div className="flex flex-wrap gap-3">
            <Button variant="secondary" loading={busy === 'local'} disabled={busy !== null} onClick={() => choose('local')} data-testid="conflict-keep-local">
              Keep this device's version
            </Button>
            {conflict.table === 'scenes' && (
              <Button variant="secondary" loading={busy === 'both'} disabled={busy !== null} onClick={() => choose('both')} title="Keeps this device's version and adds the cloud version as a new scene after it" data-testid="conflict-keep-both">
                Keep both
              </Button>
            )}
            <Button variant="primary" loading={busy === 'server'} disabled={busy !== null} onClick={() => choose('server')} data-testid="conflict-keep-cloud">
              Keep cloud version
            </Button>
          </div>
        </div>
      </div>
    </Modal>
  );
}
