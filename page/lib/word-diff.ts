// Which words of two texts differ: the texts are cut into words and the white space between
// them, and the longest run of tokens both share is kept (Myers' difference, after the common
// start and end are set aside). Joining the "same" and "removed" parts gives the first text back
// exactly, the "same" and "added" parts the second, so each side can be shown as it was written.
//
// Long texts (whole scenes, many paragraphs) are first compared paragraph by paragraph, and only
// the paragraphs that differ word by word: the search's time grows with the text's length times
// the number of edits, which for a 50,000-word scene edited here and there is far too slow at
// the level of words, and paragraphs rarely repeat.

export type DiffKind = 'same' | 'removed' | 'added';

export interface DiffPart {
  kind: DiffKind;
  text: string;
}

// Past this many differing tokens (words and spaces) the middle is shown as wholly replaced: the
// search keeps a row per edit as wide as the edits so far, so its memory grows with their square.
const MAX_EDITS = 2000;

function tokens(text: string): string[] {
  return text.match(/\s+|\S+/g) ?? [];
}

function push(parts: DiffPart[], kind: DiffKind, text: string) {
  if (text === '') return;
  const last = parts[parts.length - 1];
  if (last?.kind === kind) last.text += text;
  else parts.push({ kind, text });
}

// Texts of more paragraphs than this are compared paragraph by paragraph first.
const PARAGRAPHS_BEFORE_WORDS = 64;
// A paragraph with the line ends after it; a last one may have none.
function paragraphs(text: string): string[] {
  return text.match(/[^\n]*\n+|[^\n]+$/g) ?? [];
}

// The edit script between a and b as a list of operations, or null past `maxEdits`.
function myers<T>(a: readonly T[], b: readonly T[], maxEdits = MAX_EDITS): DiffKind[] | null {
  const n = a.length;
  const m = b.length;
  const max = n + m;
  // v[base + k]: the furthest x reached on diagonal k; one spare slot each side.
  const base = max + 1;
  const v = new Int32Array(2 * max + 3);
  // trace[d] holds v[-d-1 .. d+1] as it was before round d: all the backtrack reads of it.
  const trace: Int32Array[] = [];
  for (let d = 0; d <= Math.min(max, maxEdits); d++) {
    trace.push(v.slice(base - d - 1, base + d + 2));
    for (let k = -d; k <= d; k += 2) {
      let x = k === -d || (k !== d && v[base + k - 1] < v[base + k + 1]) ? v[base + k + 1] : v[base + k - 1] + 1;
      let y = x - k;
      while (x < n && y < m && a[x] === b[y]) {
        x++;
        y++;
      }
      v[base + k] = x;
      if (x >= n && y >= m) return backtrack(trace, n, m);
    }
  }
  return null;
}

function backtrack(trace: Int32Array[], n: number, m: number): DiffKind[] {
  const ops: DiffKind[] = [];
  let x = n;
  let y = m;
  for (let d = trace.length - 1; d >= 0; d--) {
    const row = trace[d];
    const at = (k: number) => row[k + d + 1];
    const k = x - y;
    const down = k === -d || (k !== d && at(k - 1) < at(k + 1));
    const prevK = down ? k + 1 : k - 1;
    const prevX = d === 0 ? 0 : at(prevK);
    const prevY = prevX - prevK;
    while (x > prevX && y > prevY) {
      ops.push('same');
      x--;
      y--;
    }
    if (d === 0) break;
    ops.push(down ? 'added' : 'removed');
    if (down) y--;
    else x--;
  }
  return ops.reverse();
}

/** The parts of `before` and `after`, in reading order; removals before additions at a change. */
export function wordDiff(before: string, after: string): DiffPart[] {
  const pa = paragraphs(before);
  const pb = paragraphs(after);
  if (pa.length <= PARAGRAPHS_BEFORE_WORDS && pb.length <= PARAGRAPHS_BEFORE_WORDS) return wordsDiff(before, after);
  // Paragraphs as numbers, so the search compares numbers.
  const ids = new Map<string, number>();
  const idOf = (p: string) => {
    let id = ids.get(p);
    if (id === undefined) ids.set(p, (id = ids.size));
    return id;
  };
  const ia = pa.map(idOf);
  const ib = pb.map(idOf);
  const ops = myers(ia, ib, MAX_EDITS);
  const parts: DiffPart[] = [];
  const append = (more: DiffPart[]) => {
    for (const part of more) push(parts, part.kind, part.text);
  };
  if (!ops) {
    append(wordsDiff(before, after));
    return parts;
  }
  let i = 0;
  let j = 0;
  let removed = '';
  let addedText = '';
  const flush = () => {
    if (removed || addedText) append(wordsDiff(removed, addedText));
    removed = addedText = '';
  };
  for (const op of ops) {
    if (op === 'same') {
      flush();
      push(parts, 'same', pa[i++]);
      j++;
    } else if (op === 'removed') removed += pa[i++];
    else addedText += pb[j++];
  }
  flush();
  return parts;
}

function wordsDiff(before: string, after: string): DiffPart[] {
  const a = tokens(before);
  const b = tokens(after);
  let start = 0;
  while (start < a.length && start < b.length && a[start] === b[start]) start++;
  let endA = a.length;
  let endB = b.length;
  while (endA > start && endB > start && a[endA - 1] === b[endB - 1]) {
    endA--;
    endB--;
  }
  const parts: DiffPart[] = [];
  push(parts, 'same', a.slice(0, start).join(''));
  const midA = a.slice(start, endA);
  const midB = b.slice(start, endB);
  const ops = myers(midA, midB);
  if (!ops) {
    push(parts, 'removed', midA.join(''));
    push(parts, 'added', midB.join(''));
  } else {
    let i = 0;
    let j = 0;
    // Within one change the removed words come first, then the added ones.
    let removed = '';
    let added = '';
    const flush = () => {
      push(parts, 'removed', removed);
      push(parts, 'added', added);
      removed = added = '';
    };
    for (let at = 0; at < ops.length; at++) {
      const op = ops[at];
      // A lone space shared between two changes belongs to them: "had gone out." against "was
      // burning." is one change, not two around a space.
      const inChange = op === 'same' && (removed || added) && at + 1 < ops.length && ops[at + 1] !== 'same' && /^\s+$/.test(midA[i]);
      if (inChange) {
        removed += midA[i++];
        added += midB[j++];
      } else if (op === 'same') {
        flush();
        push(parts, 'same', midA[i]);
        i++;
        j++;
      } else if (op === 'removed') removed += midA[i++];
      else added += midB[j++];
    }
    flush();
  }
  push(parts, 'same', a.slice(endA).join(''));
  return parts;
}

/** One side of a difference: "before" keeps the same and removed parts, "after" the same and added. */
export function diffSide(parts: DiffPart[], side: 'before' | 'after'): { text: string; changed: boolean }[] {
  const skip: DiffKind = side === 'before' ? 'added' : 'removed';
  return parts.filter((p) => p.kind !== skip).map((p) => ({ text: p.text, changed: p.kind !== 'same' }));
}
