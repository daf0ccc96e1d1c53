// The rules of the account dialogs, apart from their drawing so they can be tested: when each
// may be sent, and how typed confirmations compare.

/** Six digits and a new password typed the same twice. */
export function canSetPassword(code: string, password: string, repeat: string): boolean {
  return /^\d{6}$/.test(code) && password.length > 0 && password === repeat;
}

export function canChangePassword(current: string, password: string, repeat: string): boolean {
  return current.length > 0 && password.length > 0 && password === repeat;
}

/** The mismatch note under the repeated password, once the writer has typed into it. */
export function mismatchText(password: string, repeat: string): string {
  return repeat.length > 0 && password !== repeat ? 'The new passwords do not match.' : '';
}

/** The service keeps addresses in lower case, so the confirmation ignores case and outer spaces. */
export function deleteConfirmed(typed: string, email: string): boolean {
  return email.length > 0 && typed.trim().toLowerCase() === email.toLowerCase();
}

export const accountDeletedText = 'Your account was deleted. The library on this device is kept.';
export const passwordChangedText = 'Your password was changed. Your other devices are signed out.';
