// Finding text in the open scene. The search text is the document as plain text: the text runs
// in order, a line feed for every line break, and two line feeds before every block except at
// the very start. Occurrences are literal, case-insensitive and do not overlap. Each text node
// of the document is one run of equally formatted text; only occurrences inside one run are
// replaced, taking that run's formatting.
import type { Node as PMNode } from '@tiptap/pm/model';
import type { Transaction } from '@tiptap/pm/state';

/** A text node of the document and where its text starts in the search text. */
interface Run {
  start: number;
  end: number;
  pos: number;
  node: PMNode;
}

export interface SearchText {
  text: string;
  /** `text` lower-cased, the same length as `text`. */
  lower: string;
  runs: Run[];
}

export interface Occurrence {
  /** Offsets in the search text. */
  start: number;
  end: number;
  /** Document positions. */
  from: number;
  to: number;
  /** The run holding the whole occurrence, or null when it spans a change of formatting. */
  run: Run | null;
}

const BLOCKS = new Set(['paragraph', 'heading', 'bulletList', 'orderedList', 'listItem', 'blockquote', 'horizontalRule']);

// Lower-cased as a whole (a final sigma included); when that changes the length (a dotted
// capital I), character by character, each keeping its own length, so offsets stay aligned.
export function lowerSameLength(text: string): string {
  const lower = text.toLowerCase();
  if (lower.length === text.length) return lower;
  let out = '';
  for (const ch of text) {
    const l = ch.toLowerCase();
    out += l.length === ch.length ? l : ch;
  }
  return out;
}

const cache = new WeakMap<PMNode, SearchText>();

export function searchTextOf(doc: PMNode): SearchText {
  const cached = cache.get(doc);
  if (cached) return cached;
  const parts: string[] = [];
  const runs: Run[] = [];
  let length = 0;
  const push = (s: string) => {
    parts.push(s);
    length += s.length;
  };
  doc.descendants((node, pos) => {
    if (BLOCKS.has(node.type.name) && length > 0) push('\n\n');
    if (node.isText) {
      const t = node.text ?? '';
      runs.push({ start: length, end: length + t.length, pos, node });
      push(t);
    } else if (node.type.name === 'hardBreak') {
      push('\n');
    }
    return true;
  });
  const text = parts.join('');
  const result = { text, lower: lowerSameLength(text), runs };
  cache.set(doc, result);
  return result;
}

function runAt(runs: Run[], offset: number, inclusiveEnd: boolean): Run | null {
  let lo = 0;
  let hi = runs.length - 1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    const r = runs[mid];
    if (inclusiveEnd ? offset <= r.start : offset < r.start) hi = mid - 1;
    else if (inclusiveEnd ? offset > r.end : offset >= r.end) lo = mid + 1;
    else return r;
  }
  return null;
}

/** Number of occurrences; counts without building them (typing a query in a long scene). */
export function countOccurrences(doc: PMNode, query: string): number {
  if (!query) return 0;
  const { lower } = searchTextOf(doc);
  const needle = lowerSameLength(query);
  let count = 0;
  for (let at = lower.indexOf(needle); at !== -1; at = lower.indexOf(needle, at + needle.length)) count++;
  return count;
}

/** The n-th occurrence (1-based), or null. */
export function occurrenceAt(doc: PMNode, query: string, n: number): Occurrence | null {
  if (!query || n < 1) return null;
  const search = searchTextOf(doc);
  const needle = lowerSameLength(query);
  let at = search.lower.indexOf(needle);
  for (let i = 1; i < n && at !== -1; i++) at = search.lower.indexOf(needle, at + needle.length);
  return at === -1 ? null : locate(search, at, at + needle.length);
}

export function findOccurrences(doc: PMNode, query: string): Occurrence[] {
  if (!query) return [];
  const search = searchTextOf(doc);
  const needle = lowerSameLength(query);
  const out: Occurrence[] = [];
  for (let at = search.lower.indexOf(needle); at !== -1; at = search.lower.indexOf(needle, at + needle.length)) {
    out.push(locate(search, at, at + needle.length));
  }
  return out;
}

function locate(search: SearchText, start: number, end: number): Occurrence {
  const first = runAt(search.runs, start, false);
  const last = runAt(search.runs, end, true);
  const from = first ? first.pos + (start - first.start) : 0;
  const to = last ? last.pos + (end - last.start) : from;
  return { start, end, from, to, run: first && first === last ? first : null };
}

// An occurrence is replaced by a text node carrying its run's marks (never the marks of the run
// before it), inserted literally; an empty replacement deletes it.
function replaceOne(tr: Transaction, occurrence: Occurrence, replacement: string): void {
  const from = tr.mapping.map(occurrence.from);
  const to = tr.mapping.map(occurrence.to);
  if (replacement) tr.replaceWith(from, to, tr.doc.type.schema.text(replacement, occurrence.run!.node.marks));
  else tr.delete(from, to);
}

/** Replaces the first occurrence that lies in one run; false when there is none. */
export function replaceFirst(tr: Transaction, query: string, replacement: string): boolean {
  const target = findOccurrences(tr.doc, query).find((o) => o.run);
  if (!target) return false;
  replaceOne(tr, target, replacement);
  return true;
}

/** Replaces every occurrence that lies in one run; returns how many. */
export function replaceAll(tr: Transaction, query: string, replacement: string): number {
  const targets = findOccurrences(tr.doc, query).filter((o) => o.run);
  for (const target of targets) replaceOne(tr, target, replacement);
  return targets.length;
}
