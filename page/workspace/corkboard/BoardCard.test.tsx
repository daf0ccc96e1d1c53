// @vitest-environment jsdom
import { DndContext } from '@dnd-kit/core';
import { SortableContext } from '@dnd-kit/sortable';
import { act } from 'react';
import { describe, expect, it, vi } from 'vitest';
import type { Scene } from '@/lib/records';
import { BoardCard } from './BoardCard';
import { rootPerTest } from '@/test-support/react-root';

const scene = (fields: Partial<Scene> = {}) =>
  ({
    id: 's1',
    chapter_id: 'c1',
    story_id: 'st',
    title: 'Storm',
    position: 0,
    pov_character_id: null,
    location_id: null,
    mood: 'Tense',
    timeline_date: null,
    notes: null,
    word_count: 1250,
    ...fields,
  }) as Scene;

describe('a board card', () => {
  const view = rootPerTest();

  const show = (s: Scene, open: boolean, onOpen: (id: string) => void, pov?: string) =>
    act(() =>
      view.root.render(
        <DndContext>
          <SortableContext items={[s.id]}>
            <BoardCard scene={s} pov={pov} location={undefined} open={open} onOpen={onOpen} />
          </SortableContext>
        </DndContext>,
      ),
    );
  const text = (id: string) => view.host.querySelector(`[data-testid="${id}"]`)?.textContent;

  it('draws its scene again when the scene, a name or the ring changes, and opens on a click', () => {
    const onOpen = vi.fn();
    show(scene(), false, onOpen);
    expect([text('card-title'), text('card-words')]).toEqual(['Storm', '1.3k words']);
    expect(view.host.querySelector('[data-testid="mood-strip"]')?.getAttribute('data-mood')).toBe('red');

    show(scene({ title: 'Calm', mood: 'hopeful', word_count: 20 }), true, onOpen, 'Mara');
    expect([text('card-title'), text('card-words')]).toEqual(['Calm', '20 words']);
    expect(view.host.querySelector('[data-testid="mood-strip"]')?.getAttribute('data-mood')).toBe('indigo');
    expect(view.host.querySelector('[data-testid="board-card"]')?.textContent).toContain('👤 Mara');
    expect(view.host.querySelector('[data-testid="board-card"]')?.hasAttribute('data-open')).toBe(true);

    act(() => (view.host.querySelector('[data-testid="board-card"]') as HTMLElement).click());
    expect(onOpen).toHaveBeenCalledWith('s1');
    // The grip only starts drags; it does not open the scene.
    act(() => (view.host.querySelector('[data-testid="card-grip"]') as HTMLElement).click());
    expect(onOpen).toHaveBeenCalledTimes(1);
  });
});
