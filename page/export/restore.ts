// The backup import behind the dashboard's "Restore from backup": the writer picks an archive (the
// dialog opens in the automatic backups' folder) and the core adds the rows the store does not have
// yet.
import { call } from '@/lib/bridge';
import { backupFilter } from './formats';

export interface RestoreCounts {
  stories: number;
  chapters: number;
  scenes: number;
  /** The core's account of what was added and what was there already. */
  message: string;
}

/**
 * Resolves with the number of stories, chapters and scenes read from the archive, or null when
 * the writer cancelled the open dialog; rejects with the core's message when the restore failed
 * (what was added before the failure stays).
 */
export async function restoreFromBackup(): Promise<RestoreCounts | null> {
  const path = await call('dialog.open', { filters: [backupFilter], place: 'backups' });
  if (typeof path !== 'string' || path === '') return null;
  const counts = await call('backup.restore', { path });
  return { stories: counts.stories, chapters: counts.chapters, scenes: counts.scenes, message: counts.message };
}
