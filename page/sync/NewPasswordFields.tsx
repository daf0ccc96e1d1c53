// The new password typed twice, as the reset and the change-password dialogs ask for it, with the
// mismatch note under the second once the writer has typed into it.
import { TextField } from '@/ui';
import { mismatchText } from './account-forms';

export function NewPasswordFields({
  password,
  repeat,
  onPassword,
  onRepeat,
  testIdPrefix,
}: {
  password: string;
  repeat: string;
  onPassword: (value: string) => void;
  onRepeat: (value: string) => void;
  /** "reset" gives "reset-password" and "reset-repeat"; "change-password" "change-password-new" and "…-repeat". */
  testIdPrefix: 'reset' | 'change-password';
}) {
  const mismatch = mismatchText(password, repeat);
  return (
    <>
      <TextField
        label="New password"
        type="password"
        autoComplete="new-password"
        required
        value={password}
        onChange={(e) => onPassword(e.target.value)}
        data-testid={testIdPrefix === 'reset' ? 'reset-password' : 'change-password-new'}
      />
      <TextField
        label="Repeat new password"
        type="password"
        autoComplete="new-password"
        required
        value={repeat}
        onChange={(e) => onRepeat(e.target.value)}
        error={mismatch || undefined}
        data-testid={`${testIdPrefix}-repeat`}
      />
    </>
  );
}
