// The sign-in dialog: sign in or create an account, then "Check your email" after registering,
// or the six-digit code when the address is not verified yet, or a password reset by a mailed code. Every request runs in the core;
// this view only shows the answers (the service's message, or a fixed fallback).
import { useEffect, useRef, useState, type FormEvent } from 'react';
import { sync } from '@/lib/stores';
import { Button, Modal, TextField } from '@/ui';
import { PasswordReset } from './PasswordReset';
import {
  canSubmitForm,
  canVerify,
  codeDigits,
  failureText,
  fallbackMessages,
  initialSignIn,
  resetSignIn,
  switchMode,
  type SignInState,
} from './sign-in-state';

type LegalPage = 'terms' | 'privacy' | 'refund' | 'license';

function openLegal(page: LegalPage) {
  sync.openLegalPage(page).catch((error: Error) => console.error('[sync]', error.message));
}

function LegalLink({ page, children }: { page: LegalPage; children: string }) {
  return (
    <a
      href="#"
      onClick={(event) => {
        event.preventDefault();
        openLegal(page);
      }}
      className="text-indigo-600 hover:underline dark:text-indigo-400"
    >
      {children}
    </a>
  );
}

const titles = {
  form: { signin: 'Sign in to Velnor', register: 'Create account' },
  registered: 'Check your email',
  verify: 'Verify your email',
  forgot: 'Reset your password',
};

export function SignInDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  const [state, setState] = useState<SignInState>(initialSignIn);
  const update = (patch: Partial<SignInState>) => setState((s) => ({ ...s, ...patch }));
  const nameRef = useRef<HTMLInputElement>(null);
  const emailRef = useRef<HTMLInputElement>(null);
  const codeRef = useRef<HTMLInputElement>(null);

  // The first field of each view takes the focus when the view opens.
  useEffect(() => {
    if (!open) return;
    if (state.view === 'verify') codeRef.current?.focus();
    else if (state.view === 'form') (state.mode === 'register' ? nameRef : emailRef).current?.focus();
  }, [open, state.view, state.mode]);

  function close() {
    setState((s) => resetSignIn(s));
    sync.cancelVerification().catch(() => undefined);
    onClose();
  }

  async function submitForm(event: FormEvent) {
    event.preventDefault();
    if (!canSubmitForm(state)) return;
    update({ error: '', busy: true });
    try {
      if (state.mode === 'register') {
        await sync.register(state.email, state.password, state.displayName);
        update({ view: 'registered', busy: false });
        return;
      }
      const answer = await sync.login(state.email, state.password);
      if (answer.view === 'verify') {
        update({ view: 'verify', busy: false, code: '', resent: false });
        return;
      }
      // Signed in: the control now shows the status, and this dialog goes away with it.
      setState((s) => resetSignIn(s));
      onClose();
    } catch (error) {
      update({ error: failureText(error, fallbackMessages.auth), busy: false });
    }
  }

  async function verify(event?: FormEvent) {
    event?.preventDefault();
    if (!canVerify(state)) return;
    update({ error: '', busy: true });
    try {
      await sync.verifyEmailCode(state.code);
      setState((s) => resetSignIn(s));
      onClose();
    } catch (error) {
      update({ error: failureText(error, fallbackMessages.verify), busy: false });
    }
  }

  async function resend() {
    update({ error: '', resent: false, busy: true });
    try {
      await sync.resendVerification();
      update({ resent: true, busy: false });
    } catch (error) {
      update({ error: failureText(error, fallbackMessages.resend), busy: false });
    }
  }

  const title = state.view === 'form' ? titles.form[state.mode] : titles[state.view];
  const errorText = state.error && (
    <p className="text-sm text-red-600 dark:text-red-400" role="alert" data-testid="sign-in-error">
      {state.error}
    </p>
  );

  return (
    <Modal open={open} onClose={close} title={title}>
      {state.view === 'form' && (
        <form onSubmit={submitForm} className="space-y-4" data-testid="sign-in-form">
          {state.mode === 'register' && (
            <TextField
              ref={nameRef}
              label="Display name"
              placeholder="Your name"
              value={state.displayName}
              onChange={(e) => update({ displayName: e.target.value })}
              data-testid="sign-in-name"
            />
          )}
          <TextField
            ref={emailRef}
            label="Email"
            type="email"
            required
            value={state.email}
            onChange={(e) => update({ email: e.target.value })}
            data-testid="sign-in-email"
          />
          <TextField
            label="Password"
            type="password"
            required
            value={state.password}
            onChange={(e) => update({ password: e.target.value })}
            data-testid="sign-in-password"
          />
          {state.mode === 'signin' && (
            <button
              type="button"
              onClick={() => update({ view: 'forgot', error: '', password: '' })}
              className="-mt-2 block text-xs text-indigo-600 hover:underline dark:text-indigo-400"
              data-testid="sign-in-forgot"
            >
              Forgot password?
            </button>
          )}
          {state.mode === 'register' && (
            <label className="flex items-start gap-2 text-sm text-gray-600 dark:text-gray-300">
              <input
                type="checkbox"
                required
                checked={state.termsAccepted}
                onChange={(e) => update({ termsAccepted: e.target.checked })}
                className="mt-0.5"
                data-testid="sign-in-terms"
              />
              <span>
                I agree to the <LegalLink page="terms">Terms of Service</LegalLink> and{' '}
                <LegalLink page="privacy">Privacy Policy</LegalLink>.
              </span>
            </label>
          )}
          {errorText}
          <Button type="submit" variant="primary" className="w-full" loading={state.busy} disabled={!canSubmitForm(state)} data-testid="sign-in-submit">
            {state.mode === 'register' ? 'Create account' : 'Sign in'}
          </Button>
          <button
            type="button"
            onClick={() => setState(switchMode)}
            className="block w-full text-center text-sm text-indigo-600 hover:underline dark:text-indigo-400"
            data-testid="sign-in-switch"
          >
            {state.mode === 'register' ? 'Already have an account? Sign in' : "Don't have an account? Register"}
          </button>
          <div className="flex justify-center gap-4 border-t border-gray-200 pt-3 text-[11px] text-gray-400 dark:border-gray-700 dark:text-gray-500">
            {(
              [
                ['terms', 'Terms'],
                ['privacy', 'Privacy'],
                ['refund', 'Refund'],
                ['license', 'EULA'],
              ] as const
            ).map(([page, label]) => (
              <a
                key={page}
                href="#"
                onClick={(event) => {
                  event.preventDefault();
                  openLegal(page);
                }}
                className="hover:text-gray-600 hover:underline dark:hover:text-gray-300"
              >
                {label}
              </a>
            ))}
          </div>
        </form>
      )}

      {state.view === 'registered' && (
        <div className="space-y-5" data-testid="sign-in-registered">
          <p className="text-sm text-gray-600 dark:text-gray-300">
            If <strong className="text-gray-900 dark:text-gray-100">{state.email}</strong> is available, we've emailed a verification link to finish
            setting up your account. Click it, then sign in here.
          </p>
          <Button variant="primary" className="w-full" onClick={() => setState((s) => resetSignIn({ ...s, mode: 'signin' }))}>
            Back to sign in
          </Button>
        </div>
      )}

      {state.view === 'forgot' && (
        <PasswordReset
          email={state.email}
          onEmail={(email) => update({ email })}
          onBack={() => setState(resetSignIn)}
          onSignedIn={() => {
            setState((s) => resetSignIn(s));
            onClose();
          }}
        />
      )}

      {state.view === 'verify' && (
        <form onSubmit={verify} className="space-y-4" data-testid="sign-in-verify">
          <p className="text-sm text-gray-600 dark:text-gray-300">
            We emailed a verification link and a 6-digit code to <strong className="text-gray-900 dark:text-gray-100">{state.email}</strong>. Enter the
            code below, or click the link in the email.
          </p>
          <input
            ref={codeRef}
            value={state.code}
            onChange={(e) => update({ code: codeDigits(e.target.value) })}
            inputMode="numeric"
            autoComplete="one-time-code"
            maxLength={6}
            placeholder="123456"
            aria-label="Verification code"
            className="block w-full rounded-lg border border-gray-300 bg-white px-3 py-2.5 text-center font-mono text-2xl tracking-[0.5em] text-gray-900 placeholder:text-gray-300 focus:border-indigo-500 focus:outline-none focus:ring-2 focus:ring-indigo-500/30 dark:border-gray-600 dark:bg-gray-900 dark:text-gray-100 dark:placeholder:text-gray-600"
            data-testid="sign-in-code"
          />
          {errorText}
          {state.resent && (
            <p className="text-sm text-green-600 dark:text-green-400" data-testid="sign-in-resent">
              Verification email resent.
            </p>
          )}
          <Button type="submit" variant="primary" className="w-full" loading={state.busy} disabled={!canVerify(state)} data-testid="sign-in-verify-submit">
            Verify email
          </Button>
          <button
            type="button"
            disabled={state.busy}
            onClick={resend}
            className="block w-full text-center text-sm text-indigo-600 hover:underline disabled:opacity-50 dark:text-indigo-400"
            data-testid="sign-in-resend"
          >
            Didn't get it? Resend email
          </button>
          <button
            type="button"
            onClick={() => {
              sync.cancelVerification().catch(() => undefined);
              setState(resetSignIn);
            }}
            className="block w-full text-center text-xs text-gray-500 hover:underline dark:text-gray-400"
            data-testid="sign-in-different"
          >
            Use a different account
          </button>
        </form>
      )}
    </Modal>
  );
}
