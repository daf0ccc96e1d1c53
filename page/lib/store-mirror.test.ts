import { afterEach, describe, expect, it } from 'vitest';
import { applyPatch, createMirror } from './store-mirror';
import { installTransport, resetBridgeForTests } from './bridge/client';

afterEach(() => resetBridgeForTests());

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
});
