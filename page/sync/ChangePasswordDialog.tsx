// "Change password" from the account menu: the current password and the new one twice. The
// other devices are signed out by the service; this one stays signed in.
import { useEffect, useRef, useState, type FormEvent } from 'react';
import { sync } from '@/lib/stores';
import { Button, Modal, TextField } from '@/ui';
import { canChangePassword, passwordChangedText } from './account-forms';
import { NewPasswordFields } from './NewPasswordFields';
import { failureText } from './sign-in-state';

export function ChangePasswordDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  const [current, setCurrent] = useState('');
  const [password, setPassword] = useState('');
  const [repeat, setRepeat] = useState('');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const [done, setDone] = useState(false);
  const first = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (open && !done) first.current?.focus();
  }, [open, done]);

  function close() {
    setCurrent('');
    setPassword('');
    setRepeat('');
    setError('');
    setDone(false);
    onClose();
  }

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (busy || !canChangePassword(current, password, repeat)) return;
    setError('');
    setBusy(true);
    try {
      await sync.changePassword(current, password);
      setDone(true);
    } catch (failure) {
      setError(failureText(failure, 'Could not change the password. Please try again.'));
    }
    setBusy(false);
  }

  return (
    <Modal open={open} onClose={close} title="Change password">
      {done ? (
        <div className="space-y-5" data-testid="change-password-done">
          <p className="text-sm text-gray-600 dark:text-gray-300" role="status">
            {passwordChangedText}
          </p>
          <Button variant="primary" className="w-full" onClick={close}>
            Done
          </Button>
        </div>
      ) : (
        <form onSubmit={submit} className="space-y-4" data-testid="change-password-form">
          <TextField
            ref={first}
            label="Current password"
            type="password"
            autoComplete="current-password"
            required
            value={current}
            onChange={(e) => setCurrent(e.target.value)}
            data-testid="change-password-current"
          />
          <NewPasswordFields password={password} repeat={repeat} onPassword={setPassword} onRepeat={setRepeat} testIdPrefix="change-password" />
          {error && (
            <p className="text-sm text-red-600 dark:text-red-400" role="alert" data-testid="change-password-error">
              {error}
            </p>
          )}
          <p className="text-xs text-gray-500 dark:text-gray-400">Your other devices will be signed out.</p>
          <Button
            type="submit"
            variant="primary"
            className="w-full"
            loading={busy}
            disabled={busy || !canChangePassword(current, password, repeat)}
            data-testid="change-password-submit"
          >
            Change password
          </Button>
        </form>
      )}
    </Modal>
  );
}
