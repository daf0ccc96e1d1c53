import { afterEach, describe, expect, it } from 'vitest';
import { installTransport, resetBridgeForTests } from '../bridge/client';
import { createLibraryMirror, library, libraryWordCount, refreshLibraryMirror, scenesOfChapter, storyWordCount } from './library';
import type { Scene, Story } from '../records';

afterEach(() => resetBridgeForTests());

/** A fake host: answers each call with `answer` and lets the test push events. */
function fakeHost(answer: (method: string, params: Record<string, unknown>) => unknown) {
  const sent: Array<{ id: number; method: string; params: Record<string, unknown> }> = [];
  let deliver: (text: string) => void = () => {};
  installTransport({
    send: (text) => {
      const message = JSON.parse(text);
      sent.push(message);
      queueMicrotask(() => deliver(JSON.stringify({ id: message.id, result: answer(message.method, message.params) })));
    },
    onMessage: (handler) => (deliver = handler),
  });
  return { sent, publish: (topic: string, payload: unknown) => deliver(JSON.stringify({ topic, payload })) };
}

const story: Story = {
  id: 'S1',
  title: 'Night Train',
  genre: null,
  status: 'drafting',
  synopsis: null,
  cover_image: null,
  target_words: null,
  tags: [],
  archived: false,
  language: '',
  created_at: '2024-03-10T12:00:00.000Z',
  updated_at: '2024-03-10T12:00:00.000Z',
  deleted_at: null,
  sync_status: 'pending_push',
  server_updated_at: null,
};

function scene(id: string, position: number, words: number): Scene {
  return {
    id,
    chapter_id: 'C1',
    story_id: 'S1',
    title: '',
    content: '',
    position,
    pov_character_id: null,
    location_id: null,
    mood: null,
    timeline_date: null,
    notes: null,
    word_count: words,
    created_at: story.created_at,
    updated_at: story.updated_at,
    deleted_at: null,
    sync_status: 'pending_push',
    server_updated_at: null,
  };
}

describe('library mirror', () => {
  it('a library event from the core reaches the mirror and its subscribers', async () => {
    // The core publishes the change before answering the call, as the host does.
    const host = fakeHost((method) => {
      if (method === 'library.createStory') {
        host.publish('library', { upsert: { stories: [story] } });
        return story;
      }
      return null;
    });
    const mirror = createLibraryMirror();
    const seen: string[][] = [];
    mirror.subscribe(() => seen.push(mirror.get().stories.map((s) => s.title)));

    const created = await library.createStory('Night Train');

    expect(created.id).toBe('S1');
    expect(host.sent[0]).toMatchObject({ method: 'library.createStory', params: { title: 'Night Train', genre: null, synopsis: null } });
    expect(mirror.get().stories).toEqual([story]);
    expect(seen).toEqual([['Night Train']]);
  });

  it('removals, field sets and a snapshot keep the mirror equal to the core', async () => {
    const host = fakeHost((method) =>
      method === 'library.snapshot'
        ? { reset: ['stories', 'scenes'], upsert: { stories: [story], scenes: [scene('b', 1, 30), scene('a', 0, 12)] }, set: { activeStoryId: 'S1' } }
        : null,
    );
    const mirror = createLibraryMirror();
    await refreshLibraryMirror(mirror);
    expect(mirror.get().activeStoryId).toBe('S1');
    expect(scenesOfChapter(mirror.get(), 'C1').map((s) => s.id)).toEqual(['a', 'b']);
    expect(storyWordCount(mirror.get(), 'S1')).toBe(42);

    host.publish('library', { remove: { scenes: ['b'] }, set: { activeSceneId: 'a' } });
    expect(mirror.get().scenes.map((s) => s.id)).toEqual(['a']);
    expect(mirror.get().activeSceneId).toBe('a');
    expect(storyWordCount(mirror.get(), 'S1')).toBe(12);

    // The sums follow each new list, never the one worked out before it.
    host.publish('library', { upsert: { scenes: [scene('a', 0, 20), { ...scene('c', 1, 5), deleted_at: '2024' }] } });
    expect(storyWordCount(mirror.get(), 'S1')).toBe(20);
  });

  it('a snapshot answer keeps its place among the messages handled after it in the same task', async () => {
    // The page handles a burst of waiting messages in one go. The snapshot was taken before the
    // story was made, so the story's event, handled right after the answer, must outlive it.
    let deliver: (text: string) => void = () => {};
    installTransport({
      send: (text) => {
        const { id } = JSON.parse(text);
        queueMicrotask(() => {
          deliver(JSON.stringify({ id, result: { reset: ['stories'], upsert: { stories: [] } } }));
          deliver(JSON.stringify({ topic: 'library', payload: { upsert: { stories: [story] } } }));
        });
      },
      onMessage: (handler) => (deliver = handler),
    });
    const mirror = createLibraryMirror();
    await refreshLibraryMirror(mirror);
    expect(mirror.get().stories.map((s) => s.id)).toEqual(['S1']);
  });

  it("a story's words are the core's figure once one came, whatever scenes the page holds", () => {
    fakeHost(() => null);
    const mirror = createLibraryMirror();
    const figures = (id: string, words: number) => ({ id, words, scenes: 1, chapters: 1, parts: 0, last_update: '' });
    mirror.apply({ upsert: { scenes: [scene('a', 0, 12)] } });
    expect(storyWordCount(mirror.get(), 'S1')).toBe(12);
    mirror.apply({ upsert: { figures: [figures('S1', 5000), figures('S2', 250)] } });
    expect(storyWordCount(mirror.get(), 'S1')).toBe(5000);
    expect(storyWordCount(mirror.get(), 'S2')).toBe(250);
    expect(libraryWordCount(mirror.get())).toBe(5250);
    mirror.apply({ upsert: { figures: [figures('S1', 4990)] }, remove: { figures: ['S2'] } });
    expect(storyWordCount(mirror.get(), 'S1')).toBe(4990);
    expect(libraryWordCount(mirror.get())).toBe(4990);
  });

  it('a failed operation rejects with the core message and leaves the mirror as it was', async () => {
    let deliver: (text: string) => void = () => {};
    installTransport({
      send: (text) => {
        const { id } = JSON.parse(text);
        queueMicrotask(() => deliver(JSON.stringify({ id, error: { message: 'FOREIGN KEY constraint failed' } })));
      },
      onMessage: (handler) => (deliver = handler),
    });
    const mirror = createLibraryMirror();
    const before = mirror.get();
    await expect(library.createChapter('missing', null, 'One')).rejects.toThrow('FOREIGN KEY constraint failed');
    expect(mirror.get()).toBe(before);
  });
});
