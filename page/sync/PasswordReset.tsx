// "Forgot password?" inside the sign-in dialog: the address first, then the mailed six-digit code
// with a new password typed twice. The service answers alike for every address, so the text
// never says whether the address has an account. A reset signs this device in.
import { useEffect, useRef, useState, type FormEvent } from 'react';
import { sync } from '@/lib/stores';
import { Button, TextField } from '@/ui';
import { canSetPassword } from './account-forms';
import { NewPasswordFields } from './NewPasswordFields';
import { codeDigits, failureText } from './sign-in-state';

const codeClass =
  'block w-full rounded-lg border border-gray-300 bg-white px-3 py-2.5 text-center font-mono text-2xl tracking-[0.5em] text-gray-900 placeholder:text-gray-300 focus:border-indigo-500 focus:outline-none focus:ring-2 focus:ring-indigo-500/30 dark:border-gray-600 dark:bg-gray-900 dark:text-gray-100 dark:placeholder:text-gray-600';

export function PasswordReset({
  email,
  onEmail,
  onBack,
  onSignedIn,
}: {
  email: string;
  onEmail: (email: string) => void;
  onBack: () => void;
  onSignedIn: () => void;
}) {
  const [step, setStep] = useState<'ask' | 'code'>('ask');
  const [code, setCode] = useState('');
  const [password, setPassword] = useState('');
  const [repeat, setRepeat] = useState('');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const [resent, setResent] = useState(false);
  const emailRef = useRef<HTMLInputElement>(null);
  const codeRef = useRef<HTMLInputElement>(null);

  useEffect(() => {
    (step === 'ask' ? emailRef : codeRef).current?.focus();
  }, [step]);

  async function ask(event?: FormEvent) {
    event?.preventDefault();
    if (busy) return;
    setError('');
    setResent(false);
    setBusy(true);
    try {
      await sync.requestPasswordReset(email);
      if (step === 'code') setResent(true);
      setStep('code');
    } catch (failure) {
      setError(failureText(failure, 'Could not send a code. Please try again.'));
    }
    setBusy(false);
  }

  async function reset(event: FormEvent) {
    event.preventDefault();
    if (busy || !canSetPassword(code, password, repeat)) return;
    setError('');
    setBusy(true);
    try {
      await sync.resetPassword(email, code, password);
      onSignedIn();
    } catch (failure) {
      setError(failureText(failure, 'That code is invalid or has expired.'));
      setBusy(false);
    }
  }

  const errorText = error && (
    <p className="text-sm text-red-600 dark:text-red-400" role="alert" data-testid="reset-error">
      {error}
    </p>
  );
  const back = (
    <button type="button" onClick={onBack} className="block w-full text-center text-xs text-gray-500 hover:underline dark:text-gray-400" data-testid="reset-back">
      Back to sign in
    </button>
  );

  if (step === 'ask')
    return (
      <form onSubmit={ask} className="space-y-4" data-testid="reset-ask">
        <p className="text-sm text-gray-600 dark:text-gray-300">Enter the email address of your account. We'll email it a 6-digit code to set a new password.</p>
        <TextField ref={emailRef} label="Email" type="email" required value={email} onChange={(e) => onEmail(e.target.value)} data-testid="reset-email" />
        {errorText}
        <Button type="submit" variant="primary" className="w-full" loading={busy} disabled={busy} data-testid="reset-send">
          Send code
        </Button>
        {back}
      </form>
    );

  return (
    <form onSubmit={reset} className="space-y-4" data-testid="reset-code-form">
      <p className="text-sm text-gray-600 dark:text-gray-300">
        If <strong className="text-gray-900 dark:text-gray-100">{email}</strong> has an account, we've emailed it a 6-digit code. Enter it with your new
        password. Your other devices will be signed out.
      </p>
      <input
        ref={codeRef}
        value={code}
        onChange={(e) => setCode(codeDigits(e.target.value))}
        inputMode="numeric"
        autoComplete="one-time-code"
        maxLength={6}
        placeholder="123456"
        aria-label="Reset code"
        className={codeClass}
        data-testid="reset-code"
      />
      <NewPasswordFields password={password} repeat={repeat} onPassword={setPassword} onRepeat={setRepeat} testIdPrefix="reset" />
      {errorText}
      {resent && (
        <p className="text-sm text-green-700 dark:text-green-400" data-testid="reset-resent">
          A new code is on its way.
        </p>
      )}
      <Button type="submit" variant="primary" className="w-full" loading={busy} disabled={busy || !canSetPassword(code, password, repeat)} data-testid="reset-submit">
        Set new password
      </Button>
      <button
        type="button"
        disabled={busy}
        onClick={() => void ask()}
        className="block w-full text-center text-sm text-indigo-600 hover:underline disabled:opacity-50 dark:text-indigo-400"
        data-testid="reset-resend"
      >
        Didn't get it? Send a new code
      </button>
      {back}
    </form>
  );
}
