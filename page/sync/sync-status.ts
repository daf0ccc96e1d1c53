// How each sync status is shown by the sync control.
import type { SyncStatus } from '@/lib/records';

export interface StatusLook {
  text: string;
  icon: 'cloud' | 'spin' | 'warning' | 'cloud-off';
  className: string;
}

export const statusLooks: Record<SyncStatus, StatusLook> = {
  idle: { text: 'Idle', icon: 'cloud', className: 'text-gray-400 dark:text-gray-500' },
  syncing: { text: 'Syncing…', icon: 'spin', className: 'text-indigo-600 dark:text-indigo-300' },
  synced: { text: 'Synced', icon: 'cloud', className: 'text-green-700 dark:text-green-400' },
  conflict: { text: 'Conflict', icon: 'warning', className: 'text-orange-700 dark:text-orange-400' },
  offline: { text: 'Offline — check API is running', icon: 'cloud-off', className: 'text-gray-400 dark:text-gray-500' },
  error: { text: 'Sync error — click to retry', icon: 'warning', className: 'text-red-600 dark:text-red-400' },
  // The service takes changes only from a newer version; this one's stay pending meanwhile.
  update_required: { text: 'Update Velnor to keep syncing', icon: 'warning', className: 'text-red-600 dark:text-red-400' },
};

/** The endpoint hint is shown only while the service cannot be reached or failed. */
export function showsEndpointHint(status: SyncStatus): boolean {
  return status === 'offline' || status === 'error';
}

/** How long ago the last successful sync was, as the control says it: "Synced 2 minutes ago". */
export function syncedAgo(lastSyncedAt: string | null, now: number): string {
  const at = lastSyncedAt ? Date.parse(lastSyncedAt) : NaN;
  if (Number.isNaN(at)) return 'Synced';
  const minutes = Math.floor((now - at) / 60_000);
  if (minutes < 1) return 'Synced just now';
  const [count, unit] = minutes < 60 ? [minutes, 'minute'] : minutes < 24 * 60 ? [Math.floor(minutes / 60), 'hour'] : [Math.floor(minutes / (24 * 60)), 'day'];
  return `Synced ${count} ${unit}${count === 1 ? '' : 's'} ago`;
}

/** The control's words for a status; a finished sync says when it was. */
export function statusText(status: SyncStatus, lastSyncedAt: string | null, now: number): string {
  return status === 'synced' ? syncedAgo(lastSyncedAt, now) : (statusLooks[status] ?? statusLooks.idle).text;
}

export function waitingText(count: number): string {
  return count === 1 ? '1 conflict waits' : `${count} conflicts wait`;
}
