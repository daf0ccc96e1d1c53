// The mark on commented words: `<span data-comment="id">` in the stored text. It moves with its
// words as they are edited, as any mark does; typing at either end does not widen it, and words
// pasted or typed beside it stay unmarked. Comments do not nest: a new one over marked words
// replaces the mark there.
import { Mark } from '@tiptap/core';
import { startComment } from './comment-draft';

export const COMMENT_MARK = 'comment';

export const CommentMark = Mark.create({
  name: COMMENT_MARK,
  inclusive: false,
  // Outside every other mark, so the stored span wraps the formatting it covers.
  priority: 1000,
  addAttributes() {
    return {
      id: {
        default: null,
        parseHTML: (element: HTMLElement) => element.getAttribute('data-comment'),
        renderHTML: (attributes: { id: string | null }) => ({ 'data-comment': attributes.id }),
      },
    };
  },
  parseHTML() {
    return [{ tag: 'span[data-comment]', getAttrs: (el) => ((el as HTMLElement).getAttribute('data-comment') ? null : false) }];
  },
  addKeyboardShortcuts() {
    return { 'Mod-Alt-m': () => startComment(this.editor) };
  },
  renderHTML({ HTMLAttributes }) {
    return ['span', HTMLAttributes, 0];
  },
});
