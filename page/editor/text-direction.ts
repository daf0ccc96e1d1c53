// A paragraph's, heading's or list item's writing direction. Without one of its own a block
// follows its first strong character, as dir="auto" would (the style sheet gives such blocks
// `unicode-bidi: plaintext`, which needs no attribute in the document), so a Hebrew paragraph
// reads right to left with nothing set. The writer can set it (toolbar button, Ctrl+Shift+D),
// which stores dir="rtl" or dir="ltr" on the block.
import { Extension } from '@tiptap/core';
import type { Node as PMNode } from '@tiptap/pm/model';

export type TextDirection = 'rtl' | 'ltr';

declare module '@tiptap/core' {
  interface Commands<ReturnType> {
    textDirection: {
      /** Sets the selected blocks to the direction opposite to the first one's as shown. */
      toggleTextDirection: () => ReturnType;
    };
  }
}

const DIRECTED = new Set(['paragraph', 'heading', 'listItem']);

export function directionOf(value: string | null | undefined): TextDirection | null {
  const v = value?.trim().toLowerCase();
  return v === 'rtl' || v === 'ltr' ? v : null;
}

// Letters of the right-to-left scripts; the first letter of a block decides as the browser's
// first strong character does, which is the same for text written in these scripts.
const RTL_LETTER = /[\p{Script=Hebrew}\p{Script=Arabic}\p{Script=Syriac}\p{Script=Thaana}\p{Script=Nko}\p{Script=Adlam}]/u;
const LETTER = /\p{L}/u;

/** Right to left as shown: set so, or unset with a first letter of a right-to-left script. */
export function showsRightToLeft(block: PMNode): boolean {
  const dir = directionOf(block.attrs.dir as string | null);
  if (dir) return dir === 'rtl';
  const first = LETTER.exec(block.textContent);
  return first !== null && RTL_LETTER.test(first[0]);
}

export const TextDirectionExtension = Extension.create({
  name: 'textDirection',

  addGlobalAttributes() {
    return [
      {
        types: [...DIRECTED],
        attributes: {
          dir: {
            default: null,
            parseHTML: (element: HTMLElement) => directionOf(element.getAttribute('dir')),
            renderHTML: (attributes: Record<string, unknown>) => (attributes.dir ? { dir: attributes.dir as string } : {}),
          },
        },
      },
    ];
  },

  addCommands() {
    return {
      toggleTextDirection:
        () =>
        ({ state, tr, dispatch }) => {
          const { from, to } = state.selection;
          const targets: { pos: number; node: PMNode }[] = [];
          let first: PMNode | null = null;
          state.doc.nodesBetween(from, to, (node, pos) => {
            if (!DIRECTED.has(node.type.name)) return true;
            targets.push({ pos, node });
            if (!first && node.isTextblock) first = node;
            return true;
          });
          if (!first) return false;
          const dir: TextDirection = showsRightToLeft(first) ? 'ltr' : 'rtl';
          if (dispatch) {
            for (const { pos, node } of targets) tr.setNodeMarkup(pos, undefined, { ...node.attrs, dir });
            dispatch(tr);
          }
          return true;
        },
    };
  },

  addKeyboardShortcuts() {
    return { 'Mod-Shift-d': () => this.editor.commands.toggleTextDirection() };
  },
});
