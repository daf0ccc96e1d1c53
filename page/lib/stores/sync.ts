// The sync and account state, mirrored from the core's SyncStore through "sync" events.
// The tokens stay in the core; the page sees whether a user is signed in through `user`.
import { call } from '../bridge/client';
import { createMirror, useMirror, type Mirror, type StorePatch } from '../store-mirror';
import type { SyncStatus } from '../records';

export interface SyncState {
  status: SyncStatus;
  user: Record<string, unknown> | null;
  pendingCount: number;
  conflicts: unknown[];
  lastSyncedAt: string | null;
  apiBaseUrl: string;
}

export const initialSync: SyncState = {
  status: 'idle',
  user: null,
  pendingCount: 0,
  conflicts: [],
  lastSyncedAt: null,
  apiBaseUrl: '',
};

export function createSyncMirror(): Mirror<SyncState> {
  return createMirror<SyncState>('sync', initialSync);
}

export const syncMirror = createSyncMirror();

export function useSync(): SyncState;
export function useSync<T>(select: (state: SyncState) => T): T;
export function useSync<T>(select?: (state: SyncState) => T): SyncState | T {
  return select ? useMirror(syncMirror, select) : useMirror(syncMirror);
}

export async function refreshSyncMirror(mirror: Mirror<SyncState> = syncMirror): Promise<void> {
  mirror.apply((await call('sync.snapshot')) as StorePatch);
}

export const sync = {
  setStatus: (status: SyncStatus) => call('sync.setStatus', { status }),
  setUser: (user: Record<string, unknown> | null) => call('sync.setUser', { user }),
  setTokens: (accessToken: string | null, refreshToken: string | null) => call('sync.setTokens', { accessToken, refreshToken }),
  clearAuth: () => call('sync.clearAuth'),
  setPendingCount: (count: number) => call('sync.setPendingCount', { count }),
  setConflicts: (conflicts: unknown[]) => call('sync.setConflicts', { conflicts }),
  setLastSyncedAt: (at: string | null) => call('sync.setLastSyncedAt', { at }),
};

