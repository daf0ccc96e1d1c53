import { RotateCcw } from 'lucide-react';
import { useState } from 'react';
import { library } from '@/lib/stores';
import { alertMessage, cx } from '@/ui';
import { backupRestorer, restoreFailedMessage } from './restore';

/** Restores a backup archive, then reloads the library and says what came back. */
export function RestoreButton() {
  const [busy, setBusy] = useState(false);

  async function restore() {
    const run = backupRestorer();
    if (!run) {
      console.warn('[backup] restoring is not available yet');
      return;
    }
    setBusy(true);
    try {
      const counts = await run();
      if (counts) {
        await library.loadStories();
        await alertMessage(counts.message);
      }
    } catch (error) {
      console.error('[backup]', error instanceof Error ? error.message : error);
      // The writer must learn that the archive was refused, and why, as with a failed export.
      await alertMessage(restoreFailedMessage(error)).catch(() => null);
    } finally {
      setBusy(false);
    }
  }

  return (
    <button
      type="button"
      disabled={busy}
      onClick={restore}
      className={cx(
        'inline-flex items-center gap-1.5 rounded-lg border border-gray-200 bg-white px-3 py-1.5 text-xs font-medium text-gray-600 transition-colors',
        'hover:border-gray-300 hover:text-gray-900 disabled:pointer-events-none disabled:opacity-50',
        'dark:border-gray-700 dark:bg-gray-800 dark:text-gray-300 dark:hover:border-gray-600 dark:hover:text-gray-100',
      )}
      data-testid="restore-backup"
    >
      <RotateCcw size={13} />
      {busy ? 'Restoring…' : 'Restore from backup'}
    </button>
  );
}
