// Whether the export dialog is open, for which story, and which formats are being exported.
// Kept outside the dialog so that the navigator and the story cards can open it, and so that a
// row still shows its spinner when the dialog is closed and opened again during an export.
import type { Story } from '@/lib/records';
import { createValueStore, useValueStore } from '@/lib/value-store';
import type { ExportFormat, ExportFormatId } from './formats';
import { exportOrReport, type ExportRequest } from './run-export';

export interface ExportDialogState {
  open: boolean;
  /** The story named by whoever opened the dialog; otherwise the library's active story counts. */
  storyId: string | null;
  running: readonly ExportFormatId[];
}

const initial: ExportDialogState = { open: false, storyId: null, running: [] };
const state = createValueStore(initial);

function set(next: Partial<ExportDialogState>) {
  state.set({ ...state.get(), ...next });
}

export const exportDialogStore = {
  get: state.get,
  subscribe: state.subscribe,
  /** For tests: closed, with nothing running. */
  reset() {
    set(initial);
  },
};

export function useExportDialog(): ExportDialogState {
  return useValueStore(state);
}

/** Opens the export dialog for `storyId`, or for the library's active story when none is given. */
export function openExportDialog(storyId?: string): void {
  set({ open: true, storyId: storyId ?? null });
}

export function closeExportDialog(): void {
  set({ open: false });
}

/** Runs one row's export; the row shows its spinner until it is over, whatever the outcome. */
export async function startExport(format: ExportFormat, story: Story | null, request?: ExportRequest): Promise<boolean> {
  if (state.get().running.includes(format.id)) return false;
  set({ running: [...state.get().running, format.id] });
  try {
    return await exportOrReport(format, story, request);
  } finally {
    set({ running: state.get().running.filter((id) => id !== format.id) });
  }
}
