// The writing area's features, and nothing more: paragraphs, headings 1-3, four marks, nested
// lists, block quotes, rules, line breaks, drop and gap cursors, a 100-step undo history grouping
// changes under 500 ms, alignment, typographic substitutions and the placeholder. No links,
// images, code, tables or colours.
import { getSchema, type AnyExtension } from '@tiptap/core';
import Placeholder from '@tiptap/extension-placeholder';
import TextAlign from '@tiptap/extension-text-align';
import Typography from '@tiptap/extension-typography';
import Underline from '@tiptap/extension-underline';
import StarterKit, { type StarterKitOptions } from '@tiptap/starter-kit';
import type { Schema } from '@tiptap/pm/model';

export const PLACEHOLDER = 'Begin your scene…';

// Marks nest in schema order, outermost first: bold, italic, underline, strikethrough. The kit
// lists strikethrough before underline (added after it), so strikethrough goes last by priority.
// (An extension made by `extend` needs its own options object, or `configure` loses its options.)
const Kit = StarterKit.extend<StarterKitOptions>({
  addOptions() {
    return {} as StarterKitOptions;
  },
  addExtensions() {
    const list = (this.parent?.() ?? []) as AnyExtension[];
    return list.map((extension) => (extension.name === 'strike' ? extension.extend({ priority: 99 }) : extension));
  },
});

// Alignment comes from the toolbar only; the writing keys are those of the shortcut list.
const Alignment = TextAlign.extend({
  addKeyboardShortcuts() {
    return {};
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
    Alignment.configure({
      types: ['heading', 'paragraph'],
      alignments: ['left', 'center', 'right', 'justify'],
      defaultAlignment: null,
    }),
    Typography,
    // Shown only while the whole document is empty (the class is set on the empty document's
    // only paragraph; the style sheet draws the text).
    Placeholder.configure({ placeholder: PLACEHOLDER, showOnlyCurrent: false }),
  ];
}

let sharedSchema: Schema | null = null;

/** The schema of scene documents (built once). */
export function sceneSchema(): Schema {
  sharedSchema ??= getSchema(editorExtensions());
  return sharedSchema;
}
