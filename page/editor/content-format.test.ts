import { Editor } from '@tiptap/core';
import { describe, expect, it } from 'vitest';
import { parseContent, serializeContent } from './content-format';
import { editorExtensions, sceneSchema } from './extensions';

// Stored or pasted HTML in, the editor's stored HTML out.
const cases: [name: string, input: string, output: string][] = [
  ['an empty scene is one empty paragraph', '', '<p></p>'],
  ['plain paragraphs are kept', '<p>One</p><p>Two</p>', '<p>One</p><p>Two</p>'],
  ['headings 1 to 3', '<h1>A</h1><h2>B</h2><h3>C</h3>', '<h1>A</h1><h2>B</h2><h3>C</h3>'],
  ['h4 is reduced to a paragraph of its text', '<h4>Deep</h4>', '<p>Deep</p>'],
  ['h6 with text after it', '<h6>x</h6>y', '<p>x</p><p>y</p>'],
  [
    'marks nest bold, italic, underline, strikethrough from the outside in',
    '<p><s><u><em><strong>all</strong></em></u></s></p>',
    '<p><strong><em><u><s>all</s></u></em></strong></p>',
  ],
  ['pasted b and i become strong and em', '<p><b>bold</b> <i>it</i></p>', '<p><strong>bold</strong> <em>it</em></p>'],
  ['b styled with a normal weight is not bold', '<p><b style="font-weight: normal">plain</b></p>', '<p>plain</p>'],
  ['i styled normal is not italic', '<p><i style="font-style: normal">plain</i></p>', '<p>plain</p>'],
  ['del and strike are strikethrough', '<p><del>gone</del> <strike>old</strike></p>', '<p><s>gone</s> <s>old</s></p>'],
  [
    'styled spans give their marks',
    '<p><span style="font-weight: 700">b</span><span style="font-style: italic">i</span><span style="text-decoration: underline line-through">us</span></p>',
    '<p><strong>b</strong><em>i</em><u><s>us</s></u></p>',
  ],
  ['a bolder weight is bold', '<p><span style="font-weight: bolder">b</span></p>', '<p><strong>b</strong></p>'],
  ['a light weight is not bold', '<p><span style="font-weight: 300">b</span></p>', '<p>b</p>'],
  ['colours and fonts are dropped', '<p><span style="color: red; font-family: Arial">red</span></p>', '<p>red</p>'],
  [
    'alignment is a style of exactly one form',
    '<p style="text-align:center">c</p><h2 style="text-align: right">r</h2><p style="text-align: justify">j</p><p style="text-align: start">s</p>',
    '<p style="text-align: center">c</p><h2 style="text-align: right">r</h2><p style="text-align: justify">j</p><p>s</p>',
  ],
  ['a list item begins with a paragraph', '<ul><li>one</li><li>two</li></ul>', '<ul><li><p>one</p></li><li><p>two</p></li></ul>'],
  [
    'a nested list follows the paragraph in the same item',
    '<ul><li><p>a</p><ul><li><p>b</p></li></ul></li></ul>',
    '<ul><li><p>a</p><ul><li><p>b</p></li></ul></li></ul>',
  ],
  ['start is written only when not 1', '<ol start="1"><li>a</li></ol><ol start="4"><li>b</li></ol>', '<ol><li><p>a</p></li></ol><ol start="4"><li><p>b</p></li></ol>'],
  [
    'a start that is empty or not a whole number is not kept',
    '<ol start=""><li>a</li></ol><ol start="two"><li>b</li></ol><ol start="3.5"><li>c</li></ol>',
    '<ol><li><p>a</p></li></ol><ol><li><p>b</p></li></ol><ol><li><p>c</p></li></ol>',
  ],
  ['a pasted list type is kept', '<ol type="a"><li>a</li></ol>', '<ol type="a"><li><p>a</p></li></ol>'],
  ['a block quote holds blocks', '<blockquote>quoted</blockquote>', '<blockquote><p>quoted</p></blockquote>'],
  [
    "a comment's span is kept with its id, outside the other marks",
    '<p>a <strong><span data-comment="c&amp;1">b</span></strong> c</p>',
    '<p>a <span data-comment="c&amp;1"><strong>b</strong></span> c</p>',
  ],
  ['a span without a comment id gives no mark', '<p><span data-comment="">x</span></p>', '<p>x</p>'],
  ['rules and line breaks', '<p>a<br>b</p><hr><p>c</p>', '<p>a<br>b</p><hr><p>c</p>'],
  ['text is escaped as HTML is', '<p>Tom &amp; Jerry &lt;3&gt; “x”&nbsp;y</p>', '<p>Tom &amp; Jerry &lt;3&gt; “x”&nbsp;y</p>'],
  ['links, images, code and tables keep only their text', '<p><a href="x">link</a><img src="y"><code>c</code></p><pre>pre</pre><table><tr><td>cell</td></tr></table>', '<p>linkc</p><p>pre</p><p>cell</p>'],
  ['a div is a paragraph of its text', '<div>loose</div>', '<p>loose</p>'],
  ['unclosed tags are read leniently', '<p><strong>open<p>next', '<p><strong>open</strong></p><p><strong>next</strong></p>'],
  ['bold across a line break stays one element', '<p><strong>a<br>b</strong></p>', '<p><strong>a<br>b</strong></p>'],
  [
    'a direction of rtl or ltr is kept on paragraphs, headings and list items, after the alignment',
    '<p dir="RTL" style="text-align: left">א</p><h2 dir="ltr">b</h2><ul><li dir="rtl"><p dir="rtl">ג</p></li></ul>',
    '<p style="text-align: left" dir="rtl">א</p><h2 dir="ltr">b</h2><ul><li dir="rtl"><p dir="rtl">ג</p></li></ul>',
  ],
  ['an automatic or unknown direction is not kept', '<p dir="auto">a</p><p dir="up">b</p><blockquote dir="rtl"><p>c</p></blockquote>', '<p>a</p><p>b</p><blockquote><p>c</p></blockquote>'],
];

describe('the scene content format', () => {
  it.each(cases)('%s', (_name, input, output) => {
    expect(serializeContent(parseContent(input, sceneSchema()))).toBe(output);
  });

  it("writes what the editor's own serialiser writes, marks nested alike", () => {
    const editor = new Editor({ extensions: editorExtensions() });
    for (const [, input] of cases) {
      editor.commands.setContent(input);
      // The DOM writes the alignment style with a closing semicolon; the stored form has none.
      const viaDom = editor.getHTML().replace(/style="(text-align: \w+);"/g, 'style="$1"');
      expect(serializeContent(editor.state.doc)).toBe(viaDom);
    }
    editor.destroy();
  });
});
