import { afterEach, describe, expect, it, vi } from 'vitest';
import { applyPatch, createMirror, largePatch, type StorePatch } from './store-mirror';
import { installTransport, resetBridgeForTests } from './bridge/client';

afterEach(() => {
  resetBridgeForTests();
  vi.unstubAllGlobals();
});

describe('store mirror', () => {
  it('applies resets, upserts in place, removals and fields in that order', () => {
    const state = { stories: [{ id: 'a', title: 'A' }, { id: 'b', title: 'B' }], activeStoryId: null as string | null };
    const next = applyPatch(state, {
      upsert: { stories: [{ id: 'b', title: 'B2' } as never, { id: 'c', title: 'C' } as never] },
      remove: { stories: ['a'] },
      set: { activeStoryId: 'c' },
    });
    expect(next.stories).toEqual([{ id: 'b', title: 'B2' }, { id: 'c', title: 'C' }]);
    expect(next.activeStoryId).toBe('c');
    expect(state.stories[1].title).toBe('B'); // the old state is untouched
    expect(applyPatch(next, { reset: ['stories'], upsert: { stories: [{ id: 'z' }] } }).stories).toEqual([{ id: 'z' }]);
  });

  it('a store event from the host reaches the mirror and its subscribers', () => {
    let deliver: (text: string) => void = () => {};
    installTransport({ send: () => {}, onMessage: (h) => (deliver = h) });
    const mirror = createMirror('library', { stories: [] as Array<{ id: string; title: string }> });
    let seen = 0;
    mirror.subscribe(() => seen++);
    deliver(JSON.stringify({ topic: 'library', payload: { upsert: { stories: [{ id: 's1', title: 'Night Train' }] } } }));
    expect(mirror.get().stories).toEqual([{ id: 's1', title: 'Night Train' }]);
    expect(seen).toBe(1);
  });

  it('a stream of patches into one list ends as the same patches applied to fresh copies', () => {
    type Row = { id: string; v: number };
    const row = (id: string, v: number): Row => ({ id, v });
    const patches: StorePatch[] = [
      { upsert: { rows: [row('a', 1), row('b', 1)] } },
      { upsert: { rows: [row('b', 2), row('c', 1)] } },
      { remove: { rows: ['a'] } },
      { upsert: { rows: [row('c', 2), row('a', 3)] } },
      { reset: ['rows'], upsert: { rows: [row('d', 1)] } },
      { upsert: { rows: [row('d', 2)] } },
    ];
    let streamed = { rows: [] as Row[] };
    const seen: Row[][] = [];
    for (const patch of patches) {
      const before = streamed;
      streamed = applyPatch(streamed, patch);
      // Applying the same patch again to the older state (its index handed on) still works.
      expect(applyPatch(before, patch).rows).toEqual(streamed.rows);
      seen.push(structuredClone(streamed.rows));
    }
    expect(seen).toEqual([
      [{ id: 'a', v: 1 }, { id: 'b', v: 1 }],
      [{ id: 'a', v: 1 }, { id: 'b', v: 2 }, { id: 'c', v: 1 }],
      [{ id: 'b', v: 2 }, { id: 'c', v: 1 }],
      [{ id: 'b', v: 2 }, { id: 'c', v: 2 }, { id: 'a', v: 3 }],
      [{ id: 'd', v: 1 }],
      [{ id: 'd', v: 2 }],
    ]);
  });

  it('large patches are read at once but redrawn once per frame; a small one redraws at once', () => {
    const frames: Array<() => void> = [];
    vi.stubGlobal('requestAnimationFrame', (fn: () => void) => frames.push(fn));
    vi.stubGlobal('cancelAnimationFrame', () => {});
    const mirror = createMirror(null, { rows: [] as Array<{ id: string }> });
    let seen = 0;
    mirror.subscribe(() => seen++);
    const many = (from: number) => Array.from({ length: largePatch }, (_, i) => ({ id: `r${from + i}` }));
    mirror.apply({ upsert: { rows: many(0) } });
    mirror.apply({ upsert: { rows: many(largePatch) } });
    expect(mirror.get().rows).toHaveLength(2 * largePatch);
    expect(seen).toBe(0);
    expect(frames).toHaveLength(1);
    frames[0]();
    expect(seen).toBe(1);

    mirror.apply({ upsert: { rows: many(0) } });
    mirror.apply({ upsert: { rows: [{ id: 'one' }] } });
    expect(seen).toBe(2);
  });
});
