import { describe, expect, it } from 'vitest';
import { clampPosition, conflictPreview, conflictTitle, tableLabel } from './conflict-preview';
import { canSubmitForm, canVerify, codeDigits, failureText, initialSignIn, resetSignIn, switchMode } from './sign-in-state';
import { showsEndpointHint, statusLooks } from './sync-status';

describe('conflict previews', () => {
  it.each([
    [{ content: '<p>One  <b>two</b></p>\n<p>three</p>', title: 'T' }, 'One two three'],
    [{ content: '', title: 'Chapter title' }, 'Chapter title'],
    [{ name: 'Mara', role: 'lead' }, '{"name":"Mara","role":"lead"}'],
  ])('%j previews as %s', (row, text) => {
    expect(conflictPreview(row)).toBe(text);
  });

  it('keeps the first 400 characters of text and 200 of JSON', () => {
    expect(conflictPreview({ content: `<p>${'a'.repeat(500)}</p>` })).toHaveLength(400);
    expect(conflictPreview({ name: 'x'.repeat(300) })).toHaveLength(200);
  });

  it('titles, table names and the kept position', () => {
    expect(conflictTitle(0, 1)).toBe('Sync Conflict');
    expect(conflictTitle(0, 3)).toBe('Sync Conflict (1 of 3)');
    expect(tableLabel('world_notes')).toBe('world notes');
    expect(tableLabel('scenes')).toBe('scenes');
    // After settling the last of three, the dialog shows the second.
    expect(clampPosition(2, 2)).toBe(1);
    expect(clampPosition(1, 3)).toBe(1);
  });
});

describe('the sign-in dialog state', () => {
  it('keeps digits only in the code field, at most six', () => {
    expect(codeDigits('12a 3-4')).toBe('1234');
    expect(codeDigits('1234567890')).toBe('123456');
    expect(canVerify({ ...initialSignIn, code: '12345' })).toBe(false);
    expect(canVerify({ ...initialSignIn, code: '123456' })).toBe(true);
    expect(canVerify({ ...initialSignIn, code: '123456', busy: true })).toBe(false);
  });

  it('a reset keeps the mode, e-mail, name and tick and clears the rest', () => {
    const busy = { ...initialSignIn, mode: 'register' as const, view: 'verify' as const, email: 'a@b.c', password: 'pw', displayName: 'Ann', termsAccepted: true, code: '12', resent: true, error: 'x' };
    expect(resetSignIn(busy)).toEqual({ ...initialSignIn, mode: 'register', email: 'a@b.c', displayName: 'Ann', termsAccepted: true });
  });

  it('switching the mode clears the error; registering needs the tick', () => {
    const state = switchMode({ ...initialSignIn, error: 'Nope' });
    expect(state.mode).toBe('register');
    expect(state.error).toBe('');
    expect(canSubmitForm(state)).toBe(false);
    expect(canSubmitForm({ ...state, termsAccepted: true })).toBe(true);
  });

  it('shows the service message or the fallback', () => {
    expect(failureText(new Error('Invalid email or password'), 'Authentication failed')).toBe('Invalid email or password');
    expect(failureText(new Error(''), 'Authentication failed')).toBe('Authentication failed');
  });
});

describe('the sync control', () => {
  it('shows the endpoint hint only when offline or failed', () => {
    const shown = Object.keys(statusLooks).filter((s) => showsEndpointHint(s as keyof typeof statusLooks));
    expect(shown.sort()).toEqual(['error', 'offline']);
    expect(statusLooks.offline.text).toBe('Offline — check API is running');
    expect(statusLooks.update_required.text).toBe('Update Velnor to keep syncing');
  });
});
