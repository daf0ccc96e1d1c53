// A comment being written: the words it will go on, picked when the writer asked for it (the
// toolbar's button or Ctrl+Alt+M), held while the pane's field is open. One at a time.
import type { Editor } from '@tiptap/core';
import { createValueStore, useValueStore } from '@/lib/value-store';

export interface CommentDraft {
  from: number;
  to: number;
  /** The words, as the pane quotes them. */
  quote: string;
}

export const commentDraft = createValueStore<CommentDraft | null>(null);

export function useCommentDraft(): CommentDraft | null {
  return useValueStore(commentDraft);
}

/** Starts a comment on the selected words; false (and nothing started) when none are selected. */
export function startComment(editor: Editor): boolean {
  const { from, to, empty } = editor.state.selection;
  if (empty) return false;
  const quote = editor.state.doc.textBetween(from, to, ' ', ' ').trim();
  if (!quote) return false;
  commentDraft.set({ from, to, quote });
  return true;
}
