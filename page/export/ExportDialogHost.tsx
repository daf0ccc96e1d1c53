import { useEffect } from 'react';
import { setBackupRestorer } from '@/workspace/dashboard';
import { ExportDialog } from './ExportDialog';
import { restoreFromBackup } from './restore';

/**
 * Mounted once by the application root: the export dialog, and the backup import behind the
 * dashboard's restore button.
 */
export function ExportDialogHost() {
  useEffect(() => {
    setBackupRestorer(restoreFromBackup);
    return () => setBackupRestorer(null);
  }, []);
  return <ExportDialog />;
}
