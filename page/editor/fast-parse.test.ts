// The quick reader must give exactly the document the general rules give, or give up.
import type { Node as PMNode } from '@tiptap/pm/model';
import { describe, expect, it } from 'vitest';
import { parseWithGeneralRules, serializeContent } from './content-format';
import { sceneSchema } from './extensions';
import { parseEditorHtml } from './fast-parse';

const schema = sceneSchema();

function expectSameAsGeneralRules(html: string) {
  const quick = parseEditorHtml(html, schema);
  const general = parseWithGeneralRules(html, schema);
  if (quick) expect(quick.toJSON(), html).toEqual(general.toJSON());
  return quick;
}

describe('the quick reader', () => {
  const read: string[] = [
    '<p></p>',
    '<p>One</p><p>Two &amp; three &lt;4&gt; “five”&nbsp;six</p>',
    '<h1>A</h1><h2 style="text-align: center">B</h2><h3 style="text-align: justify">C</h3>',
    '<p style="text-align: right">r</p>',
    '<p><strong><em><u><s>all</s></u></em></strong> <em>it</em>al<strong>ic</strong></p>',
    '<p><strong>a<br>b</strong><br>c</p>',
    '<ul><li><p>a</p><ul><li><p>b</p></li></ul></li><li><p>c</p><p>d</p></li></ul>',
    '<ol start="4" type="a"><li><p>x</p></li></ol><ol><li><p>y</p></li></ol>',
    '<blockquote><p>q</p><hr><p>r</p></blockquote><hr><p></p>',
    '<p>a <strong>b</strong> c</p>',
    "<p>Tom's \"quote\"</p>",
    '<p>x &gt; y > z</p>',
    '<p dir="rtl">שלום</p><h1 style="text-align: center" dir="ltr">A</h1><ol><li dir="rtl"><p>א</p></li></ol>',
    '<p>a <span data-comment="c1">b <strong>c</strong></span> d</p>',
    '<p><strong><span data-comment="c2">in</span></strong><span data-comment="c3">x<br>y</span></p>',
  ];
  it.each(read)('reads %s as the general rules do', (html) => {
    expect(expectSameAsGeneralRules(html)).not.toBeNull();
  });

  const leftToGeneralRules: string[] = [
    '',
    '<p>two  spaces</p>',
    '<p> leading</p>',
    '<p>trailing </p>',
    '<p>a<br> b</p>',
    '<p>a <em> b</em></p>',
    '<p>line\nfeed</p>',
    '<h4>deep</h4>',
    '<p><b>b</b></p>',
    '<p style="color: red">c</p>',
    '<p>&copy;</p>',
    '<p>&#160;</p>',
    '<ul><li>bare</li></ul>',
    '<li><p>orphan</p></li>',
    '<p>text</p>loose',
    '<p><strong>open</p>',
    '<p><strong><strong>twice</strong></strong></p>',
    '<ol start="0"><li><p>zero</p></li></ol>',
    '<ul></ul>',
    '<P>upper</P>',
    '<p>a<br/>b</p>',
    '<!-- note --><p>x</p>',
    '<p>a</p> <p>b</p>',
    '<p dir="auto">a</p>',
    '<blockquote dir="rtl"><p>a</p></blockquote>',
    '<p><span data-comment="">empty id</span></p>',
    '<p><span class="x">other span</span></p>',
    '<p><span data-comment="a"><span data-comment="b">nested</span></span></p>',
  ];
  it.each(leftToGeneralRules)('leaves %j to the general rules', (html) => {
    expect(expectSameAsGeneralRules(html)).toBeNull();
  });

  it('reads every document the editor writes exactly as the general rules do', () => {
    let seed = 7;
    const random = (n: number) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed % n;
    };
    const words = ['night', 'sea', 'a', '&', '<b>', '—', '“q”', '\u00a0', 'x y', 'end.'];
    const markNames = ['bold', 'italic', 'underline', 'strike'];
    const inlineContent = (): PMNode[] => {
      const out: PMNode[] = [];
      const n = random(5);
      for (let i = 0; i < n; i++) {
        const marks = markNames.filter(() => random(3) === 0).map((m) => schema.marks[m].create());
        if (random(6) === 0) out.push(schema.nodes.hardBreak.create(null, null, marks));
        else out.push(schema.text(words[random(words.length)] + (random(2) ? ' ' : ''), marks));
      }
      return out;
    };
    const textblock = (): PMNode => {
      const align = [null, 'left', 'center', 'right', 'justify'][random(5)];
      return random(4) === 0
        ? schema.nodes.heading.create({ level: 1 + random(3), textAlign: align }, inlineContent())
        : schema.nodes.paragraph.create({ textAlign: align }, inlineContent());
    };
    const block = (depth: number): PMNode => {
      const kind = depth > 2 ? 0 : random(6);
      if (kind === 1) return schema.nodes.horizontalRule.create();
      if (kind === 2) return schema.nodes.blockquote.create(null, [block(depth + 1), ...(random(2) ? [block(depth + 1)] : [])]);
      if (kind === 3 || kind === 4) {
        const items = Array.from({ length: 1 + random(3) }, () =>
          schema.nodes.listItem.create(null, [schema.nodes.paragraph.create(null, inlineContent()), ...(random(3) === 0 ? [block(depth + 1)] : [])]),
        );
        return kind === 3
          ? schema.nodes.bulletList.create(null, items)
          : schema.nodes.orderedList.create({ start: random(2) ? 1 : 1 + random(20), type: null }, items);
      }
      return textblock();
    };
    let quick = 0;
    for (let i = 0; i < 400; i++) {
      const doc = schema.nodes.doc.create(null, Array.from({ length: 1 + random(5) }, () => block(0)));
      const html = serializeContent(doc);
      if (expectSameAsGeneralRules(html)) quick++;
    }
    // Most of the editor's own documents take the quick way (only white space it must not
    // collapse sends the rest to the general rules).
    expect(quick).toBeGreaterThan(100);
  });
});
