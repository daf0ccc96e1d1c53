// What the toolbar's buttons show for the selection. While the writer types the selection is a
// caret, and its state is read from the caret's own ancestors and marks: asking the editor for
// each button walks the document from its start to the caret, which at the end of a long scene
// is every paragraph, on every keystroke.
import type { Editor } from '@tiptap/core';
import type { Mark, Node as PMNode } from '@tiptap/pm/model';
import { redoDepth, undoDepth } from '@tiptap/pm/history';
import { showsRightToLeft } from './text-direction';

export type Alignment = 'left' | 'center' | 'right' | 'justify';
const ALIGNMENTS: readonly Alignment[] = ['left', 'center', 'right', 'justify'];

export interface ToolbarState {
  canUndo: boolean;
  canRedo: boolean;
  h1: boolean;
  h2: boolean;
  h3: boolean;
  bold: boolean;
  italic: boolean;
  underline: boolean;
  strike: boolean;
  align: Alignment | null;
  bulletList: boolean;
  orderedList: boolean;
  blockquote: boolean;
  /** The block holding the selection's start reads right to left. */
  rightToLeft: boolean;
}

export function readToolbarState(editor: Editor): ToolbarState {
  const { state } = editor;
  const history = { canUndo: undoDepth(state) > 0, canRedo: redoDepth(state) > 0 };
  if (!state.selection.empty) return { ...history, ...readAsked(editor) };

  const { $from } = state.selection;
  const blocks: PMNode[] = [];
  for (let depth = $from.depth; depth > 0; depth--) blocks.push($from.node(depth));
  const marks: readonly Mark[] = state.storedMarks ?? $from.marks();
  const hasBlock = (name: string) => blocks.some((b) => b.type.name === name);
  const heading = (level: number) => blocks.some((b) => b.type.name === 'heading' && b.attrs.level === level);
  const hasMark = (name: string) => marks.some((m) => m.type.name === name);
  return {
    ...history,
    h1: heading(1),
    h2: heading(2),
    h3: heading(3),
    bold: hasMark('bold'),
    italic: hasMark('italic'),
    underline: hasMark('underline'),
    strike: hasMark('strike'),
    align: ALIGNMENTS.find((a) => blocks.some((b) => b.attrs.textAlign === a)) ?? null,
    bulletList: hasBlock('bulletList'),
    orderedList: hasBlock('orderedList'),
    blockquote: hasBlock('blockquote'),
    rightToLeft: showsRightToLeft($from.parent),
  };
}

/** The state as the editor reports it, for any selection. */
export function readAsked(editor: Editor): Omit<ToolbarState, 'canUndo' | 'canRedo'> {
  return {
    h1: editor.isActive('heading', { level: 1 }),
    h2: editor.isActive('heading', { level: 2 }),
    h3: editor.isActive('heading', { level: 3 }),
    bold: editor.isActive('bold'),
    italic: editor.isActive('italic'),
    underline: editor.isActive('underline'),
    strike: editor.isActive('strike'),
    align: ALIGNMENTS.find((a) => editor.isActive({ textAlign: a })) ?? null,
    bulletList: editor.isActive('bulletList'),
    orderedList: editor.isActive('orderedList'),
    blockquote: editor.isActive('blockquote'),
    rightToLeft: showsRightToLeft(editor.state.selection.$from.parent),
  };
}
