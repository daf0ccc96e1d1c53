// The sync and account state, mirrored from the core's SyncStore through "sync" events.
// The tokens stay in the core; the page sees whether a user is signed in through `user`.
import { call } from '../bridge';
import { createMirror, refreshMirror, useMirror, type Mirror } from '../store-mirror';
import type { SyncStatus } from '../records';

export interface SyncState {
  status: SyncStatus;
  user: Record<string, unknown> | null;
  pendingCount: number;
  conflicts: SyncConflict[];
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
  await refreshMirror(mirror, 'sync.snapshot');
}

/** A conflict as the core found it: this device's row and the cloud's, and what names it. */
export interface SyncConflict {
  table: string;
  id: string;
  localVersion: Record<string, unknown>;
  serverVersion: Record<string, unknown>;
  /** "story", "part", "chapter", "scene", "character", "location" or "world note". */
  kind?: string;
  title?: string;
  chapterTitle?: string;
  storyTitle?: string;
}

export const sync = {
  login: (email: string, password: string) => call('sync.login', { email, password }),
  register: (email: string, password: string, displayName: string) => call('sync.register', { email, password, displayName }),
  verifyEmailCode: (code: string) => call('sync.verifyEmailCode', { code }),
  resendVerification: () => call('sync.resendVerification'),
  cancelVerification: () => call('sync.cancelVerification'),
  signOut: () => call('sync.signOut'),
  requestPasswordReset: (email: string) => call('sync.requestPasswordReset', { email }),
  resetPassword: (email: string, code: string, password: string) => call('sync.resetPassword', { email, code, password }),
  changePassword: (currentPassword: string, newPassword: string) => call('sync.changePassword', { currentPassword, newPassword }),
  signOutEverywhere: () => call('sync.signOutEverywhere'),
  deleteAccount: (email: string) => call('sync.deleteAccount', { email }),
  conflictArchive: () => call('sync.conflictArchive'),
  conflictArchiveEntry: (id: string) => call('sync.conflictArchiveEntry', { id }),
  syncNow: () => call('sync.syncNow'),
  resolveConflict: (id: string, winner: 'local' | 'server') => call('sync.resolveConflict', { id, winner }),
  keepBoth: (id: string) => call('sync.keepBoth', { id }),
  holdScenes: (ids: string[]) => call('sync.holdScenes', { ids }),
  openLegalPage: (page: 'terms' | 'privacy' | 'refund' | 'license') => call('sync.openLegalPage', { page }),
};
