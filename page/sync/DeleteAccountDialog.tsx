// "Delete account…" from the account menu: the writer types the address to confirm, and the
// service removes the account with everything it holds. The library on this device stays, and
// the dialog says so after the device has signed out (it outlives the signed-in menu).
import { useEffect, useRef, useState, type FormEvent } from 'react';
import { sync } from '@/lib/stores';
import { Button, Modal, TextField } from '@/ui';
import { accountDeletedText, deleteConfirmed } from './account-forms';
import { failureText } from './sign-in-state';

export function DeleteAccountDialog({ open, email, onClose }: { open: boolean; email: string; onClose: () => void }) {
  const [typed, setTyped] = useState('');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const [deleted, setDeleted] = useState(false);
  const field = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (open && !deleted) field.current?.focus();
  }, [open, deleted]);

  function close() {
    if (busy) return;
    setTyped('');
    setError('');
    setDeleted(false);
    onClose();
  }

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (busy || !deleteConfirmed(typed, email)) return;
    setError('');
    setBusy(true);
    try {
      await sync.deleteAccount(typed.trim());
      setDeleted(true);
    } catch (failure) {
      setError(failureText(failure, 'Could not delete the account. Please try again.'));
    }
    setBusy(false);
  }

  return (
    <Modal open={open} onClose={close} title={deleted ? 'Account deleted' : 'Delete account'}>
      {deleted ? (
        <div className="space-y-5" data-testid="delete-account-done">
          <p className="text-sm text-gray-600 dark:text-gray-300" role="status" data-testid="delete-account-done-text">
            {accountDeletedText}
          </p>
          <Button variant="primary" className="w-full" onClick={close} data-testid="delete-account-ok">
            OK
          </Button>
        </div>
      ) : (
        <form onSubmit={submit} className="space-y-4" data-testid="delete-account-form">
          <p className="text-sm text-gray-600 dark:text-gray-300">
            This removes your account and everything synced with it from the sync service, for good. The library on this device is kept.
          </p>
          <TextField
            ref={field}
            label={
              <>
                Type <strong className="font-semibold">{email}</strong> to confirm
              </>
            }
            type="email"
            autoComplete="off"
            value={typed}
            onChange={(e) => setTyped(e.target.value)}
            data-testid="delete-account-email"
          />
          {error && (
            <p className="text-sm text-red-600 dark:text-red-400" role="alert" data-testid="delete-account-error">
              {error}
            </p>
          )}
          <Button type="submit" variant="danger" className="w-full" loading={busy} disabled={busy || !deleteConfirmed(typed, email)} data-testid="delete-account-submit">
            Delete account
          </Button>
        </form>
      )}
    </Modal>
  );
}
