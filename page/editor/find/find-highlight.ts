// The current occurrence of the find panel drawn with a tint of its own, so it shows while the
// keyboard focus stays in the query field. One decoration at most, whatever the scene's length.
import { Plugin, PluginKey, type EditorState, type Transaction } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';

export const findHighlightKey = new PluginKey<DecorationSet>('findHighlight');

export interface HighlightRange {
  from: number;
  to: number;
}

export function findHighlightPlugin(): Plugin<DecorationSet> {
  return new Plugin<DecorationSet>({
    key: findHighlightKey,
    state: {
      init: () => DecorationSet.empty,
      apply(tr, set) {
        const range = tr.getMeta(findHighlightKey) as HighlightRange | null | undefined;
        if (range === undefined) return set.map(tr.mapping, tr.doc);
        if (range === null || range.from >= range.to) return DecorationSet.empty;
        return DecorationSet.create(tr.doc, [Decoration.inline(range.from, range.to, { class: 'velnor-find-current' })]);
      },
    },
    props: {
      decorations: (state) => findHighlightKey.getState(state),
    },
  });
}

/** A transaction that moves the tint (or removes it with null). */
export function setHighlight(state: EditorState, range: HighlightRange | null): Transaction {
  return state.tr.setMeta(findHighlightKey, range).setMeta('addToHistory', false);
}
