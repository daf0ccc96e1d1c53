// The toolbar's state read from the caret agrees with the editor's own answer at every caret
// position of documents holding each kind of block, alignment and mark, and after typing with
// a stored mark.
import { Editor } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import { afterEach, describe, expect, it } from 'vitest';
import { editorExtensions } from './extensions';
import { readAsked, readToolbarState } from './toolbar-state';

let editor: Editor | null = null;
afterEach(() => {
  editor?.destroy();
  editor = null;
});

function asked(e: Editor) {
  return { canUndo: e.can().undo(), canRedo: e.can().redo(), ...readAsked(e) };
}

const DOCUMENTS = [
  '<p>plain <strong>bold <em>both</em></strong> <u>under</u> <s>struck</s></p>',
  '<h1>One</h1><h2 style="text-align: center">Two</h2><h3 style="text-align: right">Three</h3>',
  '<ul><li><p>a <strong>b</strong></p></li><li><p style="text-align: justify">c</p></li></ul><ol><li><p>d</p></li></ol>',
  '<blockquote><p style="text-align: left">quoted</p><ul><li><p>listed</p></li></ul></blockquote><hr><p></p>',
];

describe('the toolbar state at a caret', () => {
  it.each(DOCUMENTS)('matches the editor at every position of %s', (html) => {
    editor = new Editor({ extensions: editorExtensions(), content: html });
    const { doc } = editor.state;
    let checked = 0;
    for (let pos = 0; pos <= doc.content.size; pos++) {
      const $pos = doc.resolve(pos);
      if (!$pos.parent.inlineContent) continue;
      editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, pos)));
      expect(readToolbarState(editor), `caret at ${pos}`).toEqual(asked(editor));
      checked++;
    }
    expect(checked).toBeGreaterThan(3);
  });

  it('follows stored marks and the history', () => {
    editor = new Editor({ extensions: editorExtensions(), content: '<p>text</p>' });
    editor.commands.setTextSelection(5);
    editor.commands.toggleBold();
    expect(readToolbarState(editor)).toMatchObject({ bold: true, canUndo: false });
    expect(readToolbarState(editor)).toEqual(asked(editor));
    editor.commands.insertContent('more');
    expect(readToolbarState(editor)).toMatchObject({ bold: true, canUndo: true, canRedo: false });
    editor.commands.undo();
    expect(readToolbarState(editor)).toEqual(asked(editor));
    expect(readToolbarState(editor).canRedo).toBe(true);
  });
});
