// Placeholder until the export dialog lands.
export function openExportDialog(_storyId?: string): void {
  console.warn('[export] the export dialog is not available yet');
}
