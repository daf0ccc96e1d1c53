// The account dialogs as the writer meets them: a password reset by a mailed code from the
// sign-in dialog, a change of password, deleting the account with the address typed to confirm,
// and the conflict archive with both versions copyable.
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { rootPerTest } from '@/test-support/react-root';

const calls: { method: string; params: unknown }[] = [];
let answers: Record<string, () => Promise<unknown>> = {};
vi.mock('@/lib/bridge', () => ({
  call: (method: string, params: unknown) => {
    calls.push({ method, params });
    return answers[method]?.() ?? Promise.resolve(null);
  },
  callApplying: () => Promise.resolve(null),
  subscribe: () => () => undefined,
}));

const { syncMirror } = await import('@/lib/stores');
const { SyncControl } = await import('./SyncControl');

const view = rootPerTest();
const q = (testId: string) => document.querySelector<HTMLElement>(`[data-testid="${testId}"]`);
const button = (testId: string) => q(testId) as HTMLButtonElement;
const methods = () => calls.map((c) => c.method);

function type(testId: string, value: string) {
  const input = q(testId) as HTMLInputElement;
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
  act(() => {
    setter.call(input, value);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
}
const click = (testId: string) => act(async () => q(testId)!.click());
const signedIn = () => act(() => syncMirror.apply({ set: { user: { email: 'ann@example.com' }, status: 'synced' } }));
const signedOut = () => act(() => syncMirror.apply({ set: { user: null, status: 'idle' } }));

beforeEach(() => {
  calls.length = 0;
  answers = {};
});
afterEach(() => signedOut());

describe('forgot password', () => {
  it('mails a code to the typed address, then sets the new password typed twice', async () => {
    signedOut();
    act(() => view.root.render(<SyncControl />));
    await click('sync-sign-in');
    await click('sign-in-forgot');
    type('reset-email', 'ann@example.com');
    await click('reset-send');
    expect(calls).toEqual([{ method: 'sync.requestPasswordReset', params: { email: 'ann@example.com' } }]);
    expect(q('reset-code-form')?.textContent).toContain('If ann@example.com has an account');

    type('reset-code', '12a3-45 6789');
    expect((q('reset-code') as HTMLInputElement).value).toBe('123456');
    type('reset-password', 'a new password');
    type('reset-repeat', 'a new passwor');
    expect(button('reset-submit').disabled).toBe(true);
    expect(q('reset-code-form')?.textContent).toContain('The new passwords do not match.');
    type('reset-repeat', 'a new password');
    expect(button('reset-submit').disabled).toBe(false);

    answers['sync.resetPassword'] = () => Promise.reject(new Error('That code is not correct or has expired'));
    await click('reset-submit');
    expect(q('reset-error')?.textContent).toBe('That code is not correct or has expired');
    answers = {};
    await click('reset-submit');
    expect(calls.at(-1)).toEqual({ method: 'sync.resetPassword', params: { email: 'ann@example.com', code: '123456', password: 'a new password' } });
    expect(q('reset-code-form')).toBeNull(); // the dialog closed: this device is signed in
  });
});

describe('the account menu', () => {
  beforeEach(() => {
    signedIn();
    act(() => view.root.render(<SyncControl />));
  });
  const openMenu = () => click('sync-status');

  it('changes the password only with the current one and the new one typed the same twice', async () => {
    await openMenu();
    await click('sync-change-password');
    type('change-password-new', 'brand new one');
    type('change-password-repeat', 'brand new one');
    expect(button('change-password-submit').disabled).toBe(true);
    type('change-password-current', 'old one');
    expect(button('change-password-submit').disabled).toBe(false);
    answers['sync.changePassword'] = () => Promise.reject(new Error('The current password is not correct'));
    await click('change-password-submit');
    expect(q('change-password-error')?.textContent).toBe('The current password is not correct');
    answers = {};
    await click('change-password-submit');
    expect(calls.at(-1)).toEqual({ method: 'sync.changePassword', params: { currentPassword: 'old one', newPassword: 'brand new one' } });
    expect(q('change-password-done')?.textContent).toContain('Your other devices are signed out.');
  });

  it('signs out everywhere in one step', async () => {
    await openMenu();
    await click('sync-sign-out-everywhere');
    expect(methods()).toEqual(['sync.signOutEverywhere']);
  });

  it('deletes the account once the address is typed, and says the library is kept after signing out', async () => {
    answers['sync.deleteAccount'] = async () => {
      signedOut(); // the core signs the device out before it answers
      return null;
    };
    await openMenu();
    await click('sync-delete-account');
    const submit = () => button('delete-account-submit');
    expect(submit().disabled).toBe(true);
    type('delete-account-email', 'ann@example.co');
    expect(submit().disabled).toBe(true);
    type('delete-account-email', ' Ann@Example.com ');
    expect(submit().disabled).toBe(false);
    await click('delete-account-submit');
    expect(calls).toEqual([{ method: 'sync.deleteAccount', params: { email: 'Ann@Example.com' } }]);
    expect(q('sync-sign-in')).not.toBeNull();
    expect(q('delete-account-done-text')?.textContent).toBe('Your account was deleted. The library on this device is kept.');
  });

  it('lists the conflict archive and shows both versions of an entry, each copyable', async () => {
    const entry = { id: 'a1', kind: 'character', recordId: 'c1', title: 'Mara', archivedAt: '2027-01-02T14:05:00.000Z' };
    answers['sync.conflictArchive'] = async () => [entry];
    answers['sync.conflictArchiveEntry'] = async () => ({
      ...entry,
      localVersion: { id: 'c1', name: 'Mara', role: 'lead', aliases: '[]', updated_at: 'x' },
      cloudVersion: { id: 'c1', name: 'Mara', role: 'rival', updated_at: 'y' },
    });
    const copied: string[] = [];
    Object.defineProperty(navigator, 'clipboard', { configurable: true, value: { writeText: async (t: string) => void copied.push(t) } });
    await openMenu();
    await click('sync-conflict-archive');
    const item = q('archive-item')!;
    expect(item.textContent).toContain('character');
    expect(item.textContent).toContain('Mara');
    expect(item.textContent).toContain('2 January 2027');
    await click('archive-item');
    expect(calls.at(-1)).toEqual({ method: 'sync.conflictArchiveEntry', params: { id: 'a1' } });
    expect(q('archive-local-text')?.textContent).toBe('Name: Mara\nRole: lead');
    expect(q('archive-cloud-text')?.textContent).toBe('Name: Mara\nRole: rival');
    await click('archive-cloud-copy');
    expect(copied).toEqual(['Name: Mara\nRole: rival']);
    expect(q('archive-cloud-copy')?.textContent).toBe('Copied');
  });
});
