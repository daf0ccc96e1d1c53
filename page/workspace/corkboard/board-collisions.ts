// The board's drop target: the one under the pointer (nearest corners first), else the one whose
// corners are nearest the dragged card; keyboard moves have no pointer, and there the target the
// card overlaps most comes first, since a card set on a full-width empty area is otherwise
// "nearer" to the cards above it.
//
// dnd-kit's measured rects work out their scroll offsets again on every read of a side, walking
// their scroll ancestors: over a thousand cards that cost seconds of every drag. Every target on
// the board scrolls with the board, so the sides are copied once per measurement and moved by
// how far one of them has moved since, which gives the same figures for two reads per move.
import {
  closestCorners,
  rectIntersection,
  type ClientRect,
  type Collision,
  type CollisionDetection,
  type UniqueIdentifier,
} from '@dnd-kit/core';

interface Box {
  top: number;
  left: number;
  width: number;
  height: number;
}

interface Copy {
  source: Map<UniqueIdentifier, ClientRect>;
  boxes: Map<UniqueIdentifier, Box>;
  reference: ClientRect;
  top: number;
  left: number;
}

function copyOf(source: Map<UniqueIdentifier, ClientRect>): Copy | null {
  const boxes = new Map<UniqueIdentifier, Box>();
  let copy: Copy | null = null;
  for (const [id, rect] of source) {
    const box = { top: rect.top, left: rect.left, width: rect.width, height: rect.height };
    boxes.set(id, box);
    copy ??= { source, boxes, reference: rect, top: box.top, left: box.left };
  }
  return copy;
}

const corners = ({ left, top, width, height }: Box) => [
  { x: left, y: top },
  { x: left + width, y: top },
  { x: left, y: top + height },
  { x: left + width, y: top + height },
];

const distance = (a: { x: number; y: number }, b: { x: number; y: number }) => Math.hypot(a.x - b.x, a.y - b.y);

// Rounded as dnd-kit rounds, so equal distances sort the same way.
const average = (sum: number) => Number((sum / 4).toFixed(4));

/** Makes a collision detection with its own copy of the measured sides. */
export function boardCollisions(): CollisionDetection {
  let copy: Copy | null = null;
  return (args) => {
    if (!args.pointerCoordinates) {
      const hits = rectIntersection(args);
      return hits.length ? hits : closestCorners(args);
    }
    if (copy?.source !== args.droppableRects) copy = copyOf(args.droppableRects);
    if (!copy) return [];
    const dy = copy.reference.top - copy.top;
    const dx = copy.reference.left - copy.left;
    const boxOf = (id: UniqueIdentifier): Box | null => {
      const b = copy!.boxes.get(id);
      return b ? { top: b.top + dy, left: b.left + dx, width: b.width, height: b.height } : null;
    };

    const point = args.pointerCoordinates;
    const under: Collision[] = [];
    for (const container of args.droppableContainers) {
      const box = boxOf(container.id);
      if (!box) continue;
      if (box.top <= point.y && point.y <= box.top + box.height && box.left <= point.x && point.x <= box.left + box.width) {
        const sum = corners(box).reduce((acc, corner) => acc + distance(point, corner), 0);
        under.push({ id: container.id, data: { droppableContainer: container, value: average(sum) } });
      }
    }
    if (under.length) return under.sort((a, b) => a.data!.value - b.data!.value);

    const card = corners(args.collisionRect);
    const nearest: Collision[] = [];
    for (const container of args.droppableContainers) {
      const box = boxOf(container.id);
      if (!box) continue;
      const sum = corners(box).reduce((acc, corner, i) => acc + distance(corner, card[i]), 0);
      nearest.push({ id: container.id, data: { droppableContainer: container, value: average(sum) } });
    }
    return nearest.sort((a, b) => a.data!.value - b.data!.value);
  };
}
