import { describe, expect, it, vi } from 'vitest';
import type { WorldNote } from '@/lib/records';
import { createNoteSaver, NOTE_SAVE_DELAY_MS } from './note-saver';
import { categoriesOf, categoryAfterDeleting, deleteCategoryQuestion, notesIn } from './world-notes-rules';

vi.mock('@/lib/close-hooks', () => ({ onBeforeClose: () => () => undefined }));

const note = (id: string, category: string | null): WorldNote =>
  ({ id, story_id: 'S', title: id, category, content: '' }) as WorldNote;

describe('world note categories', () => {
  it('sort by character code, with a note without category under General', () => {
    const notes = [note('a', 'magic'), note('b', 'Zoo'), note('c', null), note('d', 'Zoo'), note('e', 'Émigrés')];
    expect(categoriesOf(notes)).toEqual(['General', 'Zoo', 'magic', 'Émigrés']);
    expect(notesIn(notes, 'General').map((n) => n.id)).toEqual(['c']);
    expect(notesIn(notes, 'Zoo').map((n) => n.id)).toEqual(['b', 'd']);
  });

  it('after a deletion move to the first other category, or General', () => {
    expect(categoryAfterDeleting(['History', 'Magic'], 'History')).toBe('Magic');
    expect(categoryAfterDeleting(['History', 'Magic'], 'Magic')).toBe('History');
    expect(categoryAfterDeleting(['Magic'], 'Magic')).toBe('General');
    expect(deleteCategoryQuestion('Magic', 2)).toBe('Delete category "Magic" and its 2 note(s)?');
  });
});

describe('the note saver', () => {
  function fakeTimers() {
    let now = 0;
    const due: Array<{ at: number; fn: () => void; live: boolean }> = [];
    return {
      timers: {
        set: (fn: () => void, ms: number) => {
          const t = { at: now + ms, fn, live: true };
          due.push(t);
          return t;
        },
        clear: (t: unknown) => ((t as { live: boolean }).live = false),
      },
      advance(ms: number) {
        now += ms;
        for (const t of due) if (t.live && t.at <= now) (t.live = false), t.fn();
      },
    };
  }

  it('saves A and B each with their last text when B is typed within the delay of A', () => {
    const clock = fakeTimers();
    const saved: Array<[string, string]> = [];
    const saver = createNoteSaver(async (id, content) => void saved.push([id, content]), clock.timers);
    saver.schedule('A', 'Tid');
    clock.advance(300);
    saver.schedule('A', 'Tides');
    clock.advance(200);
    saver.schedule('B', 'Run');
    expect(saved).toEqual([]);
    clock.advance(NOTE_SAVE_DELAY_MS - 200);
    expect(saved).toEqual([['A', 'Tides']]);
    saver.schedule('B', 'Runes');
    expect(saver.pending('B')).toBe('Runes');
    clock.advance(NOTE_SAVE_DELAY_MS);
    expect(saved).toEqual([
      ['A', 'Tides'],
      ['B', 'Runes'],
    ]);
    expect(saver.pending('B')).toBeUndefined();
  });

  it('flushes every waiting text at once, and a failed save does not stop the others', async () => {
    const clock = fakeTimers();
    const saved: string[] = [];
    const saver = createNoteSaver(async (id, content) => {
      if (id === 'bad') throw new Error('disk full');
      saved.push(`${id}:${content}`);
    }, clock.timers);
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    saver.schedule('bad', 'x');
    saver.schedule('A', 'one');
    saver.schedule('B', 'two');
    await saver.flush();
    expect(saved.sort()).toEqual(['A:one', 'B:two']);
    clock.advance(NOTE_SAVE_DELAY_MS);
    expect(saved).toHaveLength(2);
  });
});
