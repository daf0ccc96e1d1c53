// The sign-in dialog's state and its transitions, apart from the drawing so they can be tested.
// Mode, e-mail, display name and the terms tick survive a reset and a closing of the dialog.

export type SignInMode = 'signin' | 'register';
export type SignInView = 'form' | 'registered' | 'verify' | 'forgot';

export interface SignInState {
  mode: SignInMode;
  view: SignInView;
  email: string;
  password: string;
  displayName: string;
  termsAccepted: boolean;
  error: string;
  busy: boolean;
  code: string;
  resent: boolean;
}

export const initialSignIn: SignInState = {
  mode: 'signin',
  view: 'form',
  email: '',
  password: '',
  displayName: '',
  termsAccepted: false,
  error: '',
  busy: false,
  code: '',
  resent: false,
};

/** Back to the form: the code, the resent note, the password and the error are cleared. */
export function resetSignIn(state: SignInState): SignInState {
  return { ...state, view: 'form', code: '', resent: false, password: '', error: '', busy: false };
}

export function switchMode(state: SignInState): SignInState {
  return { ...state, mode: state.mode === 'signin' ? 'register' : 'signin', error: '' };
}

/** What the code field keeps of typed or pasted text: digits only, at most six. */
export function codeDigits(text: string): string {
  return text.replace(/\D+/g, '').slice(0, 6);
}

export function canVerify(state: SignInState): boolean {
  return !state.busy && /^\d{6}$/.test(state.code);
}

export function canSubmitForm(state: SignInState): boolean {
  return !state.busy && (state.mode === 'signin' || state.termsAccepted);
}

export const fallbackMessages = {
  auth: 'Authentication failed',
  verify: 'That code is invalid or has expired.',
  resend: 'Could not resend. Please try again.',
};

/** The failure's own message, or the fixed fallback when it has none. */
export function failureText(error: unknown, fallback: string): string {
  const message = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
  return message.trim() ? message : fallback;
}
