// A block follows its first strong character until the writer sets its direction, which is then
// stored on the block (and on the list item holding it).
import { Editor } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import { afterEach, describe, expect, it } from 'vitest';
import { serializeContent } from './content-format';
import { editorExtensions } from './extensions';
import { showsRightToLeft } from './text-direction';
import { readToolbarState } from './toolbar-state';

let editor: Editor | null = null;
afterEach(() => {
  editor?.destroy();
  editor = null;
});

function open(html: string, caret = 1) {
  editor = new Editor({ extensions: editorExtensions(), content: html });
  editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, caret)));
  return editor;
}

describe('a block’s direction', () => {
  it.each([
    ['a Hebrew paragraph', '<p>שלום, world</p>', true],
    ['an Arabic heading after digits and punctuation', '<h2>12. مرحبا</h2>', true],
    ['an English paragraph quoting Hebrew', '<p>He said שלום</p>', false],
    ['an empty paragraph', '<p></p>', false],
    ['a Hebrew paragraph set left to right', '<p dir="ltr">שלום</p>', false],
    ['an English paragraph set right to left', '<p dir="rtl">hello</p>', true],
  ])('%s reads right to left: %s', (_name, html, rtl) => {
    const e = open(html);
    expect(showsRightToLeft(e.state.doc.child(0))).toBe(rtl);
    expect(readToolbarState(e).rightToLeft).toBe(rtl);
  });

  it('is set by the writer to the opposite of what is shown, and stored', () => {
    const e = open('<p>hello</p><p>שלום</p>');
    expect(e.commands.toggleTextDirection()).toBe(true);
    expect(serializeContent(e.state.doc)).toBe('<p dir="rtl">hello</p><p>שלום</p>');
    e.commands.toggleTextDirection();
    expect(serializeContent(e.state.doc)).toBe('<p dir="ltr">hello</p><p>שלום</p>');
    e.commands.setTextSelection(9);
    e.commands.toggleTextDirection();
    expect(serializeContent(e.state.doc)).toBe('<p dir="ltr">hello</p><p dir="ltr">שלום</p>');
  });

  it('in a list is set on the item and its paragraph, across a selection of blocks', () => {
    const e = open('<ul><li><p>one</p></li><li><p>two</p></li></ul><p>after</p>', 3);
    e.commands.setTextSelection({ from: 3, to: 20 });
    e.commands.toggleTextDirection();
    expect(serializeContent(e.state.doc)).toBe(
      '<ul><li dir="rtl"><p dir="rtl">one</p></li><li dir="rtl"><p dir="rtl">two</p></li></ul><p dir="rtl">after</p>',
    );
  });
});
