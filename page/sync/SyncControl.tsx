// The sync control at the left of the library sidebar's footer: "Sign in to sync" while signed
// out, otherwise the status with a menu (the address, "Sync now", the endpoint hint, the conflict
// archive, the account's own entries, "Sign out"). The account dialogs live beside the control
// in both states, so "Delete account…" can tell the writer its outcome after signing out.
// A finished sync says how long ago it was; a running one says "Syncing…", so nobody closes the
// window mid-upload unaware. Conflicts that wait show their count, which opens the next one.
import { AlertTriangle, Archive, ChevronUp, Cloud, CloudOff, KeyRound, LogOut, RefreshCw, Trash2, Users } from 'lucide-react';
import { useRef, useState } from 'react';
import { sync, useSync } from '@/lib/stores';
import { Menu, MenuItem, cx, reportFailure } from '@/ui';
import { ChangePasswordDialog } from './ChangePasswordDialog';
import { ConflictArchiveDialog } from './ConflictArchiveDialog';
import { DeleteAccountDialog } from './DeleteAccountDialog';
import { SignInDialog } from './SignInDialog';
import { showConflicts } from './conflict-offer';
import { showsEndpointHint, statusLooks, statusText, waitingText, type StatusLook } from './sync-status';
import { useNow } from './use-now';

function quietly(work: Promise<unknown>) {
  work.catch((error: Error) => console.error('[sync]', error.message));
}

function StatusIcon({ icon, size = 14 }: { icon: StatusLook['icon']; size?: number }) {
  if (icon === 'spin') return <RefreshCw size={size} className="animate-spin" />;
  if (icon === 'warning') return <AlertTriangle size={size} />;
  if (icon === 'cloud-off') return <CloudOff size={size} />;
  return <Cloud size={size} />;
}

export function SyncControl() {
  const user = useSync((s) => s.user);
  const status = useSync((s) => s.status);
  const apiBaseUrl = useSync((s) => s.apiBaseUrl);
  const lastSyncedAt = useSync((s) => s.lastSyncedAt);
  const waiting = useSync((s) => s.conflicts.length);
  // Fine enough for minutes: the words change at most once a minute.
  const now = useNow(15_000);
  const [menuOpen, setMenuOpen] = useState(false);
  const [signingIn, setSigningIn] = useState(false);
  const [dialog, setDialog] = useState<'password' | 'delete' | 'archive' | null>(null);
  // The address the deletion was confirmed with, kept while its dialog tells the outcome.
  const [deleting, setDeleting] = useState('');
  const button = useRef<HTMLButtonElement>(null);
  const email = user && typeof user.email === 'string' ? user.email : '';

  const dialogs = (
    <>
      <ChangePasswordDialog open={dialog === 'password' && !!user} onClose={() => setDialog(null)} />
      <DeleteAccountDialog open={dialog === 'delete'} email={deleting} onClose={() => setDialog(null)} />
      <ConflictArchiveDialog open={dialog === 'archive'} onClose={() => setDialog(null)} />
    </>
  );
  const openDialog = (which: 'password' | 'delete' | 'archive') => {
    setMenuOpen(false);
    if (which === 'delete') setDeleting(email);
    setDialog(which);
  };

  if (!user) {
    return (
      <>
        {dialogs}
        <button
          type="button"
          onClick={() => setSigningIn(true)}
          className="flex items-center gap-1.5 text-xs text-gray-500 transition-colors hover:text-indigo-600 dark:text-gray-400 dark:hover:text-indigo-400"
          data-testid="sync-sign-in"
        >
          <Cloud size={14} />
          Sign in to sync
        </button>
        <SignInDialog open={signingIn} onClose={() => setSigningIn(false)} />
      </>
    );
  }

  const look = statusLooks[status] ?? statusLooks.idle;
  // The dialogs keep their place (first in the same fragment) in both states, so they keep their
  // state across signing out.
  return (
    <>
      {dialogs}
      <div className="relative flex items-center gap-3" data-testid="sync-control">
        <button
          ref={button}
          type="button"
          onClick={() => setMenuOpen((open) => !open)}
          className={cx('flex items-center gap-1.5 text-xs font-medium', look.className)}
          aria-haspopup="menu"
          aria-expanded={menuOpen}
          data-testid="sync-status"
          data-status={status}
        >
          <StatusIcon icon={look.icon} />
          <span data-testid="sync-status-text">{statusText(status, lastSyncedAt, now)}</span>
          <ChevronUp size={12} className={cx('transition-transform', !menuOpen && 'rotate-180')} />
        </button>
        {waiting > 0 && (
          <button
            type="button"
            onClick={showConflicts}
            className="flex items-center gap-1 rounded-full bg-orange-100 px-2 py-0.5 text-xs font-medium text-orange-800 hover:bg-orange-200 dark:bg-orange-900/40 dark:text-orange-200 dark:hover:bg-orange-900/60"
            data-testid="sync-conflicts"
          >
            <AlertTriangle size={12} />
            {waitingText(waiting)}
          </button>
        )}
        <Menu open={menuOpen} onClose={() => setMenuOpen(false)} ignore={button} className="bottom-full left-0 mb-2 w-[208px]">
          <div className="truncate border-b border-gray-100 px-3 pb-2 pt-1.5 text-xs text-gray-500 dark:border-gray-700 dark:text-gray-400" title={email} data-testid="sync-menu-email">
            {email}
          </div>
          <MenuItem
            icon={<RefreshCw size={14} />}
            onClick={() => {
              setMenuOpen(false);
              quietly(sync.syncNow());
            }}
            data-testid="sync-now"
          >
            Sync now
          </MenuItem>
          {showsEndpointHint(status) && (
            <div className="px-3 py-1.5 text-[10px] leading-snug text-gray-400 dark:text-gray-500" data-testid="sync-endpoint-hint">
              <div className="break-all">Sync endpoint: POST {apiBaseUrl}/sync/push</div>
              <div>Make sure the API is running first.</div>
            </div>
          )}
          <MenuItem icon={<Archive size={14} />} onClick={() => openDialog('archive')} data-testid="sync-conflict-archive">
            Conflict archive
          </MenuItem>
          <div className="my-1 border-t border-gray-100 dark:border-gray-700" role="separator" />
          <MenuItem icon={<KeyRound size={14} />} onClick={() => openDialog('password')} data-testid="sync-change-password">
            Change password
          </MenuItem>
          <MenuItem
            icon={<Users size={14} />}
            onClick={() => {
              setMenuOpen(false);
              sync.signOutEverywhere().catch(reportFailure('Sign out everywhere'));
            }}
            data-testid="sync-sign-out-everywhere"
          >
            Sign out everywhere
          </MenuItem>
          <MenuItem danger icon={<Trash2 size={14} />} onClick={() => openDialog('delete')} data-testid="sync-delete-account">
            Delete account…
          </MenuItem>
          <MenuItem
            danger
            icon={<LogOut size={14} />}
            onClick={() => {
              setMenuOpen(false);
              quietly(sync.signOut());
            }}
            data-testid="sync-sign-out"
          >
            Sign out
          </MenuItem>
        </Menu>
      </div>
    </>
  );
}
