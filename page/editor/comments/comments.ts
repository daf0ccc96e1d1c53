// The comments on a scene: the list stored in the scene's `comments` column, and where each
// one's words stand in the document. A comment is resolved rather than deleted: its mark leaves
// the text and the entry stays, flagged, so another device learns of it too.
import type { Node as PMNode } from '@tiptap/pm/model';
import { COMMENT_MARK } from '../comment-mark';

export interface SceneComment {
  id: string;
  text: string;
  /** ISO time of writing. */
  created_at: string;
  resolved: boolean;
}

function isComment(value: unknown): value is SceneComment {
  const c = value as SceneComment;
  return typeof c === 'object' && c !== null && typeof c.id === 'string' && c.id !== '' && typeof c.text === 'string' && typeof c.created_at === 'string' && typeof c.resolved === 'boolean';
}

/** The stored list; text that is not a list of comments reads as none. */
export function readComments(stored: string | null | undefined): SceneComment[] {
  if (!stored) return [];
  try {
    const list: unknown = JSON.parse(stored);
    return Array.isArray(list) ? list.filter(isComment) : [];
  } catch {
    return [];
  }
}

export function writeComments(list: SceneComment[]): string {
  return JSON.stringify(list);
}

/** A fresh id: letters and digits only, so it sits in an attribute as it is. */
export function newCommentId(random: () => number = Math.random): string {
  let id = 'c';
  for (let i = 0; i < 12; i++) id += Math.floor(random() * 36).toString(36);
  return id;
}

export function addComment(list: SceneComment[], id: string, text: string, now: Date): SceneComment[] {
  return [...list, { id, text, created_at: now.toISOString(), resolved: false }];
}

export function resolveComment(list: SceneComment[], id: string): SceneComment[] {
  return list.map((c) => (c.id === id ? { ...c, resolved: true } : c));
}

/** Where each comment's words are: from its first marked position to past its last. */
export function commentRanges(doc: PMNode): Map<string, { from: number; to: number; text: string }> {
  const ranges = new Map<string, { from: number; to: number; text: string }>();
  doc.descendants((node, pos) => {
    if (!node.isText) return;
    const mark = node.marks.find((m) => m.type.name === COMMENT_MARK);
    const id = mark?.attrs.id as string | undefined;
    if (!id) return;
    const end = pos + node.nodeSize;
    const seen = ranges.get(id);
    if (seen) {
      seen.to = end;
      seen.text += node.text ?? '';
    } else {
      ranges.set(id, { from: pos, to: end, text: node.text ?? '' });
    }
  });
  return ranges;
}

/** The open comments in the order their words come in the text; those whose words are gone last. */
export function openCommentsInOrder(list: SceneComment[], ranges: Map<string, { from: number }>): SceneComment[] {
  const at = (c: SceneComment) => ranges.get(c.id)?.from ?? Number.MAX_SAFE_INTEGER;
  return list.filter((c) => !c.resolved).sort((a, b) => at(a) - at(b));
}
