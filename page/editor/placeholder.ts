// The placeholder of an empty scene: its only paragraph gets the class the style sheet draws
// the text on. Whether a document is empty is known from its first non-empty block, so a
// keystroke in a long scene looks at one paragraph, never at all of them.
import { Extension } from '@tiptap/core';
import type { Node as PMNode } from '@tiptap/pm/model';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';

/** True when every block is an empty textblock (a rule or any other leaf is content). */
function isEmptyDocument(doc: PMNode): boolean {
  for (let i = 0; i < doc.childCount; i++) {
    const block = doc.child(i);
    if (!block.isTextblock || block.content.size > 0) return false;
  }
  return true;
}

export const ScenePlaceholder = Extension.create<{ placeholder: string }>({
  name: 'scenePlaceholder',
  addOptions() {
    return { placeholder: '' };
  },
  addProseMirrorPlugins() {
    const { placeholder } = this.options;
    return [
      new Plugin({
        key: new PluginKey('scenePlaceholder'),
        props: {
          decorations: ({ doc }) => {
            if (!this.editor.isEditable || doc.childCount === 0 || !isEmptyDocument(doc)) return null;
            const first = doc.child(0);
            return DecorationSet.create(doc, [
              Decoration.node(0, first.nodeSize, { class: 'is-empty is-editor-empty', 'data-placeholder': placeholder }),
            ]);
          },
        },
      }),
    ];
  },
});
