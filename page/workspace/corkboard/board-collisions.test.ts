import { closestCorners, pointerWithin, rectIntersection, type ClientRect, type CollisionDetection, type DroppableContainer } from '@dnd-kit/core';
import { describe, expect, it } from 'vitest';
import { boardCollisions } from './board-collisions';

// What the board did before it kept its own copy of the sides.
const reference: CollisionDetection = (args) => {
  const hits = args.pointerCoordinates ? pointerWithin(args) : rectIntersection(args);
  return hits.length ? hits : closestCorners(args);
};

// Rects as dnd-kit measures them: each side read works out the board's scroll since measuring.
function board(columns: number, rows: number) {
  const scroll = { x: 0, y: 0 };
  let reads = 0;
  const rects = new Map<string, ClientRect>();
  const measure = () => {
    rects.clear();
    const at = { ...scroll };
    for (let r = 0; r < rows; r++) {
      for (let c = 0; c < columns; c++) {
        const raw = { top: 10 + r * 140, left: 20 + c * 204, width: 192, height: 128 };
        const side = (key: 'top' | 'left', axis: 'x' | 'y') => () => {
          reads++;
          return raw[key] + at[axis] - scroll[axis];
        };
        const rect = { width: raw.width, height: raw.height } as ClientRect;
        Object.defineProperty(rect, 'top', { get: side('top', 'y'), enumerable: true });
        Object.defineProperty(rect, 'left', { get: side('left', 'x'), enumerable: true });
        Object.defineProperty(rect, 'bottom', { get: () => rect.top + raw.height, enumerable: true });
        Object.defineProperty(rect, 'right', { get: () => rect.left + raw.width, enumerable: true });
        rects.set(`card-${r}-${c}`, rect);
      }
    }
    return new Map(rects);
  };
  const containers = () => [...rects.keys()].map((id) => ({ id }) as unknown as DroppableContainer);
  return { scroll, measure, containers, reads: () => reads };
}

const cardAt = (top: number, left: number): ClientRect => ({ top, left, width: 192, height: 128, bottom: top + 128, right: left + 192 });
const ids = (list: { id: unknown }[]) => list.map((c) => c.id);

describe('the board collision detection', () => {
  it('picks the same targets as dnd-kit, in the same order, as the board scrolls', () => {
    const b = board(5, 20);
    const detect = boardCollisions();
    let droppableRects = b.measure();
    const cases: Array<{ scroll: [number, number]; pointer: { x: number; y: number } | null; card: ClientRect; remeasure?: boolean }> = [
      { scroll: [0, 0], pointer: { x: 100, y: 60 }, card: cardAt(40, 60) }, // on a card
      { scroll: [0, 0], pointer: { x: 218, y: 60 }, card: cardAt(40, 200) }, // in the gap: nearest corners
      { scroll: [0, 700], pointer: { x: 100, y: 60 }, card: cardAt(40, 60) }, // scrolled five rows down
      { scroll: [30, 700], pointer: { x: 420, y: 300 }, card: cardAt(280, 400) },
      { scroll: [30, 700], pointer: { x: 5000, y: 5000 }, card: cardAt(4000, 4000) }, // far outside
      { scroll: [0, 1400], pointer: { x: 100, y: 60 }, card: cardAt(40, 60), remeasure: true },
      { scroll: [0, 1000], pointer: { x: 300, y: 500 }, card: cardAt(450, 250) },
      { scroll: [0, 1000], pointer: null, card: cardAt(150, 25) }, // the keyboard: overlap first
    ];
    for (const c of cases) {
      b.scroll.x = c.scroll[0];
      b.scroll.y = c.scroll[1];
      if (c.remeasure) droppableRects = b.measure();
      const args = {
        active: null as never,
        collisionRect: c.card,
        droppableRects,
        droppableContainers: b.containers(),
        pointerCoordinates: c.pointer,
      };
      const want = reference(args);
      const got = detect(args);
      expect(ids(got)).toEqual(ids(want));
      expect(got.map((x) => x.data?.value)).toEqual(want.map((x) => x.data?.value));
    }
  });

  it('reads the measured sides once per measurement, then two per move', () => {
    const b = board(10, 100);
    const detect = boardCollisions();
    const droppableRects = b.measure();
    const args = { active: null as never, collisionRect: cardAt(40, 60), droppableRects, droppableContainers: b.containers() };
    detect({ ...args, pointerCoordinates: { x: 100, y: 60 } });
    const afterFirst = b.reads();
    expect(afterFirst).toBeLessThanOrEqual(2 * 1000 + 2);
    for (let i = 0; i < 50; i++) {
      b.scroll.y = i * 7;
      detect({ ...args, pointerCoordinates: { x: 100 + i * 15, y: 60 + i * 9 } });
    }
    expect(b.reads() - afterFirst).toBe(50 * 2);
  });
});
