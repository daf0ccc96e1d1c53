import { describe, expect, it } from 'vitest';
import { clampPosition, conflictSentence, conflictTitle, versionText, type ConflictNames } from './conflict-preview';
import { canSubmitForm, canVerify, codeDigits, failureText, initialSignIn, resetSignIn, switchMode } from './sign-in-state';
import { showsEndpointHint, statusLooks, statusText, syncedAgo, waitingText } from './sync-status';

describe('how a conflict is put before the writer', () => {
  it.each<[string, object, string]>([
    ['a scene with its chapter and story', { table: 'scenes', kind: 'scene', title: 'Dock', chapterTitle: 'One', storyTitle: 'Harbour' }, 'The scene *Dock* in chapter *One* of *Harbour* was edited'],
    ['a world note with its story', { table: 'world_notes', kind: 'world note', title: 'Tides', storyTitle: 'Harbour' }, 'The world note *Tides* of *Harbour* was edited'],
    ['a story', { table: 'stories', kind: 'story', title: 'Harbour' }, 'The story *Harbour* was edited'],
    ['a row named by nobody', { table: 'world_notes' }, 'The record (untitled) was edited'],
  ])('names %s', (_name, names, sentence) => {
    const text = conflictSentence(names as ConflictNames)
      .map((p) => (p.strong ? `*${p.text}*` : p.text))
      .join('');
    expect(text).toBe(`${sentence} on two devices. Choose which version to keep.`);
  });

  it('shows a text in full, paragraph by paragraph, with the fields that differ above it', () => {
    const long = 'word '.repeat(300).trim();
    const mine = { title: 'Dock', content: `<p>One&nbsp;<b>two</b></p><p>${long}</p>`, mood: 'calm', position: 1, updated_at: 'x' };
    const theirs = { title: 'Dock', content: '<p>other</p>', mood: 'tense', position: 2, updated_at: 'y' };
    expect(versionText(mine, theirs)).toBe(`Mood: calm\n\nOne two\n\n${long}`);
  });

  it('lists every readable field of a row without text, and none of the bookkeeping', () => {
    const character = { id: 'c1', story_id: 's1', name: 'Mara', role: 'lead', notes: null, image: 'data:image/png;base64,AAAA', sync_status: 'synced' };
    expect(versionText(character, {})).toBe('Name: Mara\nRole: lead');
    expect(versionText({ title: 'Harbour', tags: '["sea","night"]', archived: 1 }, {})).toBe('Title: Harbour\nTags: sea, night\nArchived: yes');
  });

  it('titles the dialog and keeps the position', () => {
    expect(conflictTitle(0, 1)).toBe('Sync Conflict');
    expect(conflictTitle(0, 3)).toBe('Sync Conflict (1 of 3)');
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

  const at = Date.parse('2027-01-02T14:00:00.000Z');
  it.each<[string | null, number, string]>([
    [null, 0, 'Synced'],
    ['2027-01-02T14:00:00.000Z', 0, 'Synced just now'],
    ['2027-01-02T14:00:00.000Z', 59_999, 'Synced just now'],
    ['2027-01-02T14:00:00.000Z', 60_000, 'Synced 1 minute ago'],
    ['2027-01-02T14:00:00.000Z', 2 * 60_000 + 5_000, 'Synced 2 minutes ago'],
    ['2027-01-02T14:00:00.000Z', 60 * 60_000, 'Synced 1 hour ago'],
    ['2027-01-02T14:00:00.000Z', 5 * 60 * 60_000, 'Synced 5 hours ago'],
    ['2027-01-02T14:00:00.000Z', 49 * 60 * 60_000, 'Synced 2 days ago'],
    // A clock set back since: never "ago" in the future.
    ['2027-01-02T14:00:00.000Z', -90_000, 'Synced just now'],
  ])('last sync at %s seen %i ms later reads "%s"', (last, later, text) => {
    expect(syncedAgo(last, at + later)).toBe(text);
  });

  it('says a cycle runs, and counts waiting conflicts', () => {
    expect(statusText('syncing', '2027-01-02T13:00:00.000Z', at)).toBe('Syncing…');
    expect(statusText('synced', '2027-01-02T13:58:00.000Z', at)).toBe('Synced 2 minutes ago');
    expect([1, 3].map(waitingText)).toEqual(['1 conflict waits', '3 conflicts wait']);
  });
});
