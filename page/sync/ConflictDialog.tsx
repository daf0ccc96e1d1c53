// The conflict dialog: shown whenever the core holds conflicts, and it cannot be dismissed — the
// writer settles each conflict by keeping this device's version or the cloud's.
import { useEffect, useState } from 'react';
import { sync, useSync } from '@/lib/stores';
import { Button, Modal } from '@/ui';
import { clampPosition, conflictPreview, conflictTitle, tableLabel } from './conflict-preview';

function Version({ caption, text, testId }: { caption: string; text: string; testId: string }) {
  return (
    <div className="min-w-0 flex-1 rounded-lg border border-gray-200 p-3 dark:border-gray-700" data-testid={testId}>
      <div className="mb-2 text-[11px] font-bold uppercase tracking-wider text-gray-400 dark:text-gray-500">{caption}</div>
      <p className="line-clamp-6 whitespace-pre-wrap break-words text-sm text-gray-700 dark:text-gray-200">{text}</p>
    </div>
  );
}

export function ConflictDialog() {
  const conflicts = useSync((s) => s.conflicts);
  const [position, setPosition] = useState(0);
  const [busy, setBusy] = useState(false);

  // A new list keeps the position, or the last entry when it is now past the end.
  useEffect(() => setPosition((p) => clampPosition(p, conflicts.length)), [conflicts.length]);

  if (conflicts.length === 0) return null;
  const at = clampPosition(position, conflicts.length);
  const conflict = conflicts[at];

  async function choose(winner: 'local' | 'server') {
    setBusy(true);
    try {
      await sync.resolveConflict(conflict.id, winner);
    } catch (error) {
      console.error('[sync-conflict] resolve failed:', (error as Error).message);
    } finally {
      setBusy(false);
    }
  }

  return (
    <Modal open onClose={() => undefined} width={672} label="Sync Conflict">
      <div data-testid="conflict-dialog">
        <h2 className="mb-3 text-lg font-semibold leading-7" data-testid="conflict-title">
          {conflictTitle(at, conflicts.length)}
        </h2>
        <p className="mb-4 text-sm text-gray-500 dark:text-gray-400">
          This <strong className="text-gray-800 dark:text-gray-100">{tableLabel(conflict.table)}</strong> was edited on two devices. Choose which
          version to keep.
        </p>
        <div className="mb-5 flex gap-3">
          <Version caption="This device" text={conflictPreview(conflict.localVersion)} testId="conflict-local" />
          <Version caption="Cloud version" text={conflictPreview(conflict.serverVersion)} testId="conflict-cloud" />
        </div>
        <div className="flex justify-center gap-3">
          <Button variant="secondary" loading={busy} onClick={() => choose('local')} data-testid="conflict-keep-local">
            Keep this device's version
          </Button>
          <Button variant="primary" loading={busy} onClick={() => choose('server')} data-testid="conflict-keep-cloud">
            Keep cloud version
          </Button>
        </div>
      </div>
    </Modal>
  );
}
