import { describe, expect, it } from 'vitest';
import { canvasFor, layoutGraph, nextNode, nodeLabel } from './graph-layout';

const ids = Array.from({ length: 60 }, (_, i) => `c${i}`);
const edges: Array<[string, string]> = Array.from({ length: 150 }, (_, i) => [`c${i % 60}`, `c${(i * 7 + 3) % 60}`]);

describe('relationships graph layout', () => {
  it('keeps sixty characters inside the canvas, apart enough for their labels', () => {
    const size = canvasFor(60);
    const points = layoutGraph(ids, edges, size);
    expect(points.size).toBe(60);
    const list = [...points.values()];
    for (const p of list) {
      expect(p.x).toBeGreaterThanOrEqual(0);
      expect(p.x).toBeLessThanOrEqual(size.width);
      expect(p.y).toBeGreaterThanOrEqual(0);
      expect(p.y).toBeLessThanOrEqual(size.height);
    }
    let nearest = Infinity;
    for (let i = 0; i < list.length; i++)
      for (let j = i + 1; j < list.length; j++) nearest = Math.min(nearest, Math.hypot(list[i].x - list[j].x, list[i].y - list[j].y));
    expect(nearest).toBeGreaterThan(30);
  });

  it('puts related characters closer than unrelated ones', () => {
    const size = canvasFor(6);
    const points = layoutGraph(['a', 'b', 'c', 'd', 'e', 'f'], [['a', 'b'], ['c', 'd'], ['e', 'f']], size);
    const d = (x: string, y: string) => Math.hypot(points.get(x)!.x - points.get(y)!.x, points.get(x)!.y - points.get(y)!.y);
    expect(d('a', 'b')).toBeLessThan(d('a', 'c'));
    expect(d('c', 'd')).toBeLessThan(d('c', 'e'));
  });

  it('lays the same story out the same way every time', () => {
    const size = canvasFor(60);
    expect([...layoutGraph(ids, edges, size)]).toEqual([...layoutGraph(ids, edges, size)]);
  });

  it.each([
    ['Ann', 'Ann'],
    ['Bartholomew Fitzwilliam', 'Bartholomew Fit…'],
  ])('labels %s as %s', (name, label) => {
    expect(nodeLabel(name)).toBe(label);
  });

  it('moves keyboard focus to the nearest node in the arrow direction, staying put at an edge', () => {
    const points = new Map([
      ['mid', { x: 100, y: 100 }],
      ['right', { x: 200, y: 110 }],
      ['far', { x: 400, y: 100 }],
      ['down', { x: 100, y: 250 }],
    ]);
    expect(nextNode(points, 'mid', 'ArrowRight')).toBe('right');
    expect(nextNode(points, 'mid', 'ArrowDown')).toBe('down');
    expect(nextNode(points, 'mid', 'ArrowLeft')).toBe('mid');
  });
});
