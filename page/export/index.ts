// Export and backup as the page shows them: the export dialog (opened from the navigator and the
// story cards), and the backup import behind the dashboard's restore button.
export { openExportDialog, closeExportDialog, exportDialogStore } from './dialog-state';
export { ExportDialog } from './ExportDialog';
export { restoreFromBackup } from './restore';
export type { RestoreCounts } from './restore';
export { exportFormats } from './formats';
export type { ExportFormat, ExportFormatId } from './formats';
