// The writing area's features, and nothing more: paragraphs, headings 1-3, four marks and the
// comment mark, nested lists, block quotes, rules, line breaks, drop and gap cursors, a 100-step
// undo history grouping changes under 500 ms, alignment, writing direction, typographic
// substitutions and the placeholder. No links, images, code, tables or colours.
import { Extension, getSchema, type AnyExtension } from '@tiptap/core';
import { Plugin, PluginKey, TextSelection } from '@tiptap/pm/state';
import TextAlign from '@tiptap/extension-text-align';
import Typography from '@tiptap/extension-typography';
import Underline from '@tiptap/extension-underline';
import StarterKit, { type StarterKitOptions } from '@tiptap/starter-kit';
import type { Schema } from '@tiptap/pm/model';
import { ScenePlaceholder } from './placeholder';
import { TextDirectionExtension } from './text-direction';
import { CommentMark } from './comment-mark';

export const PLACEHOLDER = 'Begin your scene…';

// A list's `start` is kept only when it is a whole number: a pasted `start=""` or `start="x"`
// would otherwise become NaN in the stored text.
function listStartAttributes(this: { parent?: (() => Record<string, unknown>) | null }) {
  return {
    ...(this.parent?.() ?? {}),
    start: {
      default: 1,
      parseHTML: (element: HTMLElement) => {
        const text = (element.getAttribute('start') ?? '').trim();
        return /^-?\d{1,9}$/.test(text) ? Number(text) : 1;
      },
    },
  };
}

// Marks nest in schema order, outermost first: bold, italic, underline, strikethrough. The kit
// lists strikethrough before underline (added after it), so strikethrough goes last by priority.
// (An extension made by `extend` needs its own options object, or `configure` loses its options.)
const Kit = StarterKit.extend<StarterKitOptions>({
  addOptions() {
    return {} as StarterKitOptions;
  },
  addExtensions() {
    const list = (this.parent?.() ?? []) as AnyExtension[];
    return list.map((extension) => {
      if (extension.name === 'strike') return extension.extend({ priority: 99 });
      if (extension.name === 'orderedList') return extension.extend({ addAttributes: listStartAttributes });
      return extension;
    });
  },
});

// A typed character goes into the document as a transaction of the editor's own, instead of
// through the browser's editing command: that command walks the whole editable text on every
// keystroke, which makes typing in a long scene slow. Typed patterns and substitutions run
// exactly as for the browser's own insertion. Composition (accents, input methods) and keys
// with modifiers are left to the browser.
const DirectTyping = Extension.create({
  name: 'directTyping',
  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: new PluginKey('directTyping'),
        props: {
          handleKeyPress(view, event) {
            if (view.composing || event.isComposing) return false;
            if ((event.ctrlKey && !event.altKey) || event.metaKey) return false;
            const text = event.key;
            if (text.length !== 1 && !(text.length === 2 && /[\ud800-\udbff]/.test(text[0]))) return false;
            if (text === '\r' || text === '\n') return false;
            const { selection } = view.state;
            if (!(selection instanceof TextSelection) || !selection.$from.sameParent(selection.$to)) return false;
            const { from, to } = selection;
            const insert = () => view.state.tr.insertText(text, from, to);
            const handled = view.someProp('handleTextInput', (f) => f(view, from, to, text, insert));
            if (!handled) view.dispatch(insert().scrollIntoView());
            return true;
          },
        },
      }),
    ];
  },
});

export function editorExtensions(): AnyExtension[] {
  return [
    Kit.configure({
      code: false,
      codeBlock: false,
      heading: { levels: [1, 2, 3] },
      history: { depth: 100, newGroupDelay: 500 },
      dropcursor: { width: 1, color: 'currentColor' },
    }),
    Underline,
    CommentMark,
    // Its own keys are those of the writing keys: Ctrl+Shift+L, E, R and J.
    TextAlign.configure({
      types: ['heading', 'paragraph'],
      alignments: ['left', 'center', 'right', 'justify'],
      defaultAlignment: null,
    }),
    Typography,
    TextDirectionExtension,
    DirectTyping,
    // Shown only while the whole document is empty (the class is set on the empty document's
    // first paragraph; the style sheet draws the text).
    ScenePlaceholder.configure({ placeholder: PLACEHOLDER }),
  ];
}

let sharedSchema: Schema | null = null;

/** The schema of scene documents (built once). */
export function sceneSchema(): Schema {
  sharedSchema ??= getSchema(editorExtensions());
  return sharedSchema;
}
