// How a row is shown in the conflict dialog, and the dialog's title and wording.

export function conflictPreview(row: Record<string, unknown> | null | undefined): string {
  if (!row) return '';
  const content = row.content;
  if (typeof content === 'string' && content !== '') {
    return content.replace(/<[^>]*>/g, ' ').replace(/\s+/g, ' ').trim().slice(0, 400);
  }
  const title = row.title;
  if (typeof title === 'string' && title !== '') return title;
  return JSON.stringify(row).slice(0, 200);
}

export function conflictTitle(position: number, count: number): string {
  return count > 1 ? `Sync Conflict (${position + 1} of ${count})` : 'Sync Conflict';
}

/** "world_notes" reads "world notes": the first underscore becomes a space. */
export function tableLabel(table: string): string {
  return table.replace('_', ' ');
}

/** The position kept when the list changes: the same, or the last entry when past the end. */
export function clampPosition(position: number, count: number): number {
  return Math.max(0, Math.min(position, count - 1));
}
