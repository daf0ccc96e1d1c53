import { Editor } from '@tiptap/core';
import { afterEach, describe, expect, it } from 'vitest';
import { editorExtensions } from '../extensions';
import { countOccurrences, findOccurrences, occurrenceAt, replaceAll, replaceFirst, searchTextOf } from './find-text';

let editor: Editor;
const open = (html: string) => {
  editor = new Editor({ extensions: editorExtensions(), content: html });
  return editor.state.doc;
};
const html = () => editor.getHTML();
const run = (apply: (tr: ReturnType<typeof editor.state.tr.setMeta>) => unknown) => {
  const tr = editor.state.tr;
  const result = apply(tr);
  editor.view.dispatch(tr);
  return result;
};

afterEach(() => editor?.destroy());

describe('search text of the open scene', () => {
  it('puts two line feeds before every block but the first and one for a line break', () => {
    const doc = open('<h1>Title</h1><p>one<br>two</p><blockquote><p>q</p></blockquote><hr><ul><li><p>item</p></li></ul>');
    expect(searchTextOf(doc).text).toBe('Title\n\none\ntwo\n\n\n\nq' + '\n'.repeat(8) + 'item');
  });

  it.each([
    ['the', '<p>The cat. Then the end.</p>', 3],
    ['a.b', '<p>axb</p>', 0],
    ['a.b', '<p>a.b</p>', 1],
    ['[x]*', '<p>[x]* and [x]*</p>', 2],
    ['aa', '<p>aaaa aaa</p>', 3], // no overlaps
    ['strong', '<p>a <strong>bold</strong> word</p>', 0], // markup is never matched
    ['amp', '<p>Tom &amp; Jerry</p>', 0],
    ['& j', '<p>Tom &amp; Jerry</p>', 1],
    ['o w', '<p>tw<em>o w</em>ords</p>', 1],
    ['ЖЁЛТЫЙ', '<p>жёлтый Жёлтый</p>', 2],
    ['ŻÓŁW', '<p>żółw i Żółw</p>', 2],
    ['end\n\nstart', '<p>the end</p><p>start</p>', 1],
  ])('"%s" in %s occurs %i times', (query, content, expected) => {
    expect(countOccurrences(open(content), query)).toBe(expected);
    expect(findOccurrences(editor.state.doc, query)).toHaveLength(expected);
  });

  it('places occurrences in the document: the second "the" is the start of Then', () => {
    const doc = open('<p>The cat. Then the end.</p>');
    const second = occurrenceAt(doc, 'the', 2)!;
    expect(doc.textBetween(second.from, second.to)).toBe('The');
    expect(second.from).toBe(1 + 'The cat. '.length);
    expect(doc.textBetween(second.from, second.from + 4)).toBe('Then');
    expect(occurrenceAt(doc, 'the', 4)).toBeNull();
  });
});

describe('replacing', () => {
  it('gives the replacement the formatting of the run it replaces, and leaves the rest', () => {
    open('<p>a <strong>cat</strong> and a cat</p>');
    expect(run((tr) => replaceFirst(tr, 'cat', 'dog'))).toBe(true);
    expect(html()).toBe('<p>a <strong>dog</strong> and a cat</p>');
  });

  it('skips occurrences that span a change of formatting, and deletes with an empty replacement', () => {
    open('<p>c<em>at</em> cat</p>');
    expect(run((tr) => replaceFirst(tr, 'cat', ''))).toBe(true);
    expect(html()).toBe('<p>c<em>at</em> </p>');
    expect(run((tr) => replaceFirst(tr, 'cat', 'x'))).toBe(false);
  });

  it('replaces every whole occurrence at once, literally', () => {
    open('<p>Cat, <u>cat</u> and ca<b>t</b>.</p><p>CAT</p>');
    expect(run((tr) => replaceAll(tr, 'cat', '$& <b>'))).toBe(3);
    expect(html()).toBe('<p>$&amp; &lt;b&gt;, <u>$&amp; &lt;b&gt;</u> and ca<strong>t</strong>.</p><p>$&amp; &lt;b&gt;</p>');
  });
});
