// The dashboard's "Restore from backup": the backup import asks for the archive and reports what
// it restored. The export and backup module installs the import with `setBackupRestorer`.

export interface RestoreCounts {
  stories: number;
  chapters: number;
  scenes: number;
  /** What was added and what was there already, in the core's words. */
  message: string;
}

/** Resolves with the counts, or null when the writer cancelled; rejects when the restore failed. */
export type BackupRestorer = () => Promise<RestoreCounts | null>;

let restorer: BackupRestorer | null = null;

export function setBackupRestorer(next: BackupRestorer | null): void {
  restorer = next;
}

export function backupRestorer(): BackupRestorer | null {
  return restorer;
}

export function restoreFailedMessage(error: unknown): string {
  return `Restore failed: ${error instanceof Error ? error.message : String(error)}`;
}
