// The conflict dialog as the writer meets it: the record named, both versions whole with the
// differing words marked, three choices for a scene (two otherwise), and "Decide later" by any
// way out, with the conflict kept and brought back from the sync control.
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { rootPerTest } from '@/test-support/react-root';

const calls: { method: string; params: unknown }[] = [];
const settledAnswers: Record<string, unknown> = { 'sync.resolveConflict': { settled: true }, 'sync.keepBoth': { sceneId: 'new' } };
let answers: Record<string, unknown> = settledAnswers;
vi.mock('@/lib/bridge', () => ({
  call: (method: string, params: unknown) => {
    calls.push({ method, params });
    return Promise.resolve(answers[method] ?? null);
  },
  callApplying: () => Promise.resolve(null),
  subscribe: () => () => undefined,
}));

const { syncMirror } = await import('@/lib/stores');
const { ConflictDialog } = await import('./ConflictDialog');
const { conflictOffer, showConflicts } = await import('./conflict-offer');

const long = Array.from({ length: 400 }, (_, i) => `word${i}`).join(' ');
const scene = {
  table: 'scenes',
  id: 's1',
  kind: 'scene',
  title: 'Dock',
  chapterTitle: 'One',
  storyTitle: 'Harbour',
  localVersion: { title: 'Dock', content: `<p>The lamp had gone out.</p><p>${long}</p>` },
  serverVersion: { title: 'Dock', content: `<p>The lamp was burning.</p><p>${long}</p>` },
};
const character = {
  table: 'characters',
  id: 'c1',
  kind: 'character',
  title: 'Mara',
  storyTitle: 'Harbour',
  localVersion: { name: 'Mara', role: 'lead' },
  serverVersion: { name: 'Mara', role: 'rival' },
};

const view = rootPerTest();
const q = (testId: string) => document.querySelector<HTMLElement>(`[data-testid="${testId}"]`);
const setConflicts = (conflicts: object[]) => act(() => syncMirror.apply({ set: { conflicts } }));

beforeEach(() => {
  calls.length = 0;
  answers = settledAnswers;
  conflictOffer.set({ deferred: new Set(), requested: false });
  act(() => view.root.render(<ConflictDialog />));
});
afterEach(() => {
  setConflicts([]);
  document.body.innerHTML = '';
});

describe('the conflict dialog', () => {
  it('names the scene with its chapter and story and shows both versions whole, differences marked', () => {
    setConflicts([scene]);
    expect(q('conflict-names')?.textContent).toBe('The scene Dock in chapter One of Harbour was edited on two devices. Choose which version to keep.');
    expect(q('conflict-local-text')?.textContent).toContain(long);
    expect(q('conflict-cloud-text')?.textContent).toContain(long);
    const marked = (side: string) => [...document.querySelectorAll(`[data-testid="${side}-text"] mark`)].map((m) => m.textContent);
    expect(marked('conflict-local')).toEqual(['had gone out.']);
    expect(marked('conflict-cloud')).toEqual(['was burning.']);
  });

  it.each([
    [scene, ['conflict-keep-local', 'conflict-keep-both', 'conflict-keep-cloud']],
    [character, ['conflict-keep-local', 'conflict-keep-cloud']],
  ])('offers "Keep both" for scenes only: %#', (conflict, choices) => {
    setConflicts([conflict]);
    const shown = [...document.querySelectorAll('[data-testid^="conflict-keep-"]')].map((b) => b.getAttribute('data-testid'));
    expect(shown).toEqual(choices);
  });

  it.each([
    ['conflict-keep-local', 'sync.resolveConflict', { id: 's1', winner: 'local' }],
    ['conflict-keep-cloud', 'sync.resolveConflict', { id: 's1', winner: 'server' }],
    ['conflict-keep-both', 'sync.keepBoth', { id: 's1' }],
  ])('%s asks the core for that choice', async (button, method, params) => {
    setConflicts([scene]);
    await act(async () => q(button)!.click());
    expect(calls).toEqual([{ method, params }]);
  });

  it.each([
    ['conflict-keep-local', { 'sync.resolveConflict': { settled: false } }],
    ['conflict-keep-both', { 'sync.keepBoth': { sceneId: null } }],
  ])('%s refused because the cloud changed meanwhile says so and shows the newer version', async (button, refused) => {
    answers = refused;
    setConflicts([scene]);
    expect(q('conflict-asked-again')).toBeNull();
    await act(async () => q(button)!.click());
    const newer = { ...scene, serverVersion: { title: 'Dock', content: '<p>The lamp was relit.</p>' } };
    setConflicts([newer]);
    expect(q('conflict-asked-again')?.textContent).toContain('saved a newer version while you were deciding');
    expect(q('conflict-cloud-text')?.textContent).toBe('The lamp was relit.');
  });

  it.each([
    ['"Decide later"', () => q('conflict-later')!.click()],
    ['the close button', () => document.querySelector<HTMLElement>('[role="dialog"] button[aria-label="Close"]')!.click()],
    ['Escape', () => document.activeElement!.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))],
    ['the backdrop', () => q('modal-backdrop')!.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }))],
  ])('%s puts the conflict off, and only a new one or the sync control brings it back', (_way, leave) => {
    setConflicts([scene]);
    act(leave);
    expect(q('conflict-dialog')).toBeNull();
    expect(calls).toEqual([]); // nothing settled
    setConflicts([{ ...scene }]); // the next cycle finds the same conflict again
    expect(q('conflict-dialog')).toBeNull();
    setConflicts([scene, character]); // a new one is offered, first
    expect(q('conflict-dialog')?.getAttribute('data-conflict-id')).toBe('c1');
    act(() => q('conflict-later')!.click());
    act(showConflicts);
    expect(q('conflict-title')?.textContent).toBe('Sync Conflict (2 of 2)');
    // Once settled, the same record in conflict again is a new conflict, and offered.
    act(() => q('conflict-later')!.click());
    setConflicts([]);
    setConflicts([scene]);
    expect(q('conflict-dialog')?.getAttribute('data-conflict-id')).toBe('s1');
  });
});

describe('the sync control beside it', async () => {
  const { SyncControl } = await import('./SyncControl');
  const control = rootPerTest();

  it('says how long ago the last sync was as time passes, and opens waiting conflicts', () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'Date'] });
    try {
      vi.setSystemTime(Date.parse('2027-01-02T14:00:30.000Z'));
      act(() => syncMirror.apply({ set: { user: { email: 'ann@example.com' }, status: 'synced', lastSyncedAt: '2027-01-02T14:00:00.000Z' } }));
      act(() => control.root.render(<SyncControl />));
      expect(q('sync-status-text')?.textContent).toBe('Synced just now');
      act(() => vi.advanceTimersByTime(2 * 60_000));
      expect(q('sync-status-text')?.textContent).toBe('Synced 2 minutes ago');
      act(() => syncMirror.apply({ set: { status: 'syncing' } }));
      expect(q('sync-status-text')?.textContent).toBe('Syncing…');

      expect(q('sync-conflicts')).toBeNull();
      setConflicts([scene, character]);
      act(() => q('conflict-later')!.click());
      expect(q('conflict-dialog')).toBeNull();
      expect(q('sync-conflicts')?.textContent).toBe('2 conflicts wait');
      act(() => q('sync-conflicts')!.click());
      expect(q('conflict-dialog')).not.toBeNull();
    } finally {
      vi.useRealTimers();
      act(() => syncMirror.apply({ set: { user: null, status: 'idle', lastSyncedAt: null } }));
    }
  });
});
