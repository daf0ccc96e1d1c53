// The relationships graph laid out without a library: the characters start on a circle (in the
// bible's order, so the same story always opens the same way) and a few hundred steps of a small
// force model pull related characters together and push every pair apart, within the canvas.
// O(n²) per step, which at 60 characters is a few milliseconds in all.

export interface Point {
  x: number;
  y: number;
}

export interface GraphSize {
  width: number;
  height: number;
}

/** Canvas large enough for `n` labelled nodes to stay legible (about 130 × 95 px a node). */
export function canvasFor(n: number): GraphSize {
  const side = Math.max(1, Math.ceil(Math.sqrt(n)));
  return { width: Math.max(640, side * 150), height: Math.max(420, side * 100) };
}

/** Where each id goes; `edges` name ids, unknown ones are ignored. */
export function layoutGraph(ids: string[], edges: Array<[string, string]>, size: GraphSize, steps = 300): Map<string, Point> {
  const n = ids.length;
  const at = new Map(ids.map((id, i) => [id, i]));
  const margin = 60;
  const cx = size.width / 2;
  const cy = size.height / 2;
  const radius = Math.max(10, Math.min(size.width, size.height) / 2 - margin);
  const xs = new Float64Array(n);
  const ys = new Float64Array(n);
  for (let i = 0; i < n; i++) {
    const a = (2 * Math.PI * i) / Math.max(1, n) - Math.PI / 2;
    xs[i] = cx + radius * Math.cos(a);
    ys[i] = cy + radius * Math.sin(a);
  }
  const links: Array<[number, number]> = [];
  for (const [a, b] of edges) {
    const i = at.get(a);
    const j = at.get(b);
    if (i !== undefined && j !== undefined && i !== j) links.push([i, j]);
  }
  if (n > 1) {
    // The distance two nodes would keep if nothing else acted: the area shared out.
    const k = Math.sqrt(((size.width - 2 * margin) * (size.height - 2 * margin)) / n) * 0.6;
    const dx = new Float64Array(n);
    const dy = new Float64Array(n);
    let heat = Math.min(size.width, size.height) / 8;
    const cooling = heat / (steps + 1);
    for (let step = 0; step < steps; step++) {
      dx.fill(0);
      dy.fill(0);
      for (let i = 0; i < n; i++)
        for (let j = i + 1; j < n; j++) {
          let ex = xs[i] - xs[j];
          let ey = ys[i] - ys[j];
          let d2 = ex * ex + ey * ey;
          if (d2 < 0.01) {
            ex = 0.1 * (i - j);
            ey = 0.1;
            d2 = ex * ex + ey * ey;
          }
          const push = (k * k) / d2;
          dx[i] += ex * push;
          dy[i] += ey * push;
          dx[j] -= ex * push;
          dy[j] -= ey * push;
        }
      for (const [i, j] of links) {
        const ex = xs[i] - xs[j];
        const ey = ys[i] - ys[j];
        const d = Math.sqrt(ex * ex + ey * ey) || 0.1;
        const pull = d / k;
        dx[i] -= ex * pull;
        dy[i] -= ey * pull;
        dx[j] += ex * pull;
        dy[j] += ey * pull;
      }
      for (let i = 0; i < n; i++) {
        // A little gravity keeps unrelated characters from drifting to the walls.
        dx[i] += (cx - xs[i]) * 0.05;
        dy[i] += (cy - ys[i]) * 0.05;
        const len = Math.sqrt(dx[i] * dx[i] + dy[i] * dy[i]) || 1;
        const move = Math.min(len, heat);
        xs[i] += (dx[i] / len) * move;
        ys[i] += (dy[i] / len) * move;
      }
      heat = Math.max(1, heat - cooling);
    }
    // The forces work without walls; the drawing is then fitted to the canvas, keeping its shape.
    const minX = Math.min(...xs), maxX = Math.max(...xs), minY = Math.min(...ys), maxY = Math.max(...ys);
    const scale = Math.min((size.width - 2 * margin) / Math.max(1, maxX - minX), (size.height - margin) / Math.max(1, maxY - minY));
    const offX = (size.width - (maxX - minX) * scale) / 2;
    const offY = (size.height - (maxY - minY) * scale) / 2;
    for (let i = 0; i < n; i++) {
      xs[i] = offX + (xs[i] - minX) * scale;
      ys[i] = offY + (ys[i] - minY) * scale;
    }
    // Labels need room the forces do not promise (the walls crowd nodes together): pairs nearer
    // than a label's width are pushed apart directly until none is, or the passes run out.
    const gap = Math.min(90, k);
    for (let pass = 0; pass < 60; pass++) {
      let moved = false;
      for (let i = 0; i < n; i++)
        for (let j = i + 1; j < n; j++) {
          const ex = xs[i] - xs[j];
          const ey = ys[i] - ys[j];
          const d = Math.sqrt(ex * ex + ey * ey);
          if (d >= gap) continue;
          moved = true;
          const ux = d > 0.01 ? ex / d : 1;
          const uy = d > 0.01 ? ey / d : 0;
          const half = (gap - d) / 2;
          xs[i] = clamp(xs[i] + ux * half, margin, size.width - margin);
          ys[i] = clamp(ys[i] + uy * half, margin / 2, size.height - margin / 2);
          xs[j] = clamp(xs[j] - ux * half, margin, size.width - margin);
          ys[j] = clamp(ys[j] - uy * half, margin / 2, size.height - margin / 2);
        }
      if (!moved) break;
    }
  }
  const out = new Map<string, Point>();
  ids.forEach((id, i) => out.set(id, { x: Math.round(xs[i]), y: Math.round(ys[i]) }));
  return out;
}

export function clamp(v: number, lo: number, hi: number): number {
  return Math.min(hi, Math.max(lo, v));
}

/** A name cut for a node's label; the whole name stays in its accessible label and tooltip. */
export function nodeLabel(name: string, max = 16): string {
  const chars = Array.from(name);
  return chars.length <= max ? name : chars.slice(0, max - 1).join('') + '…';
}

/** The node keyboard focus moves to from `from` with an arrow key: the nearest in that direction. */
export function nextNode(points: Map<string, Point>, from: string, key: 'ArrowLeft' | 'ArrowRight' | 'ArrowUp' | 'ArrowDown'): string {
  const p = points.get(from);
  if (!p) return from;
  let best = from;
  let bestScore = Infinity;
  for (const [id, q] of points) {
    if (id === from) continue;
    const ex = q.x - p.x;
    const ey = q.y - p.y;
    const along = key === 'ArrowRight' ? ex : key === 'ArrowLeft' ? -ex : key === 'ArrowDown' ? ey : -ey;
    const across = key === 'ArrowRight' || key === 'ArrowLeft' ? Math.abs(ey) : Math.abs(ex);
    if (along <= 0) continue;
    const score = along + 2 * across;
    if (score < bestScore) {
      bestScore = score;
      best = id;
    }
  }
  return best;
}
