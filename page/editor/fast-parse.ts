// A quick reader for the HTML the editor itself writes. Opening a long scene spends much of its
// time turning stored HTML into a document through the browser's HTML parser and the editor's
// general rules; text in the editor's own vocabulary can be read directly. Anything this reader
// is not certain to read exactly as the general rules would (another element or attribute, an
// unknown entity, white space the general rules would collapse, a misplaced block...) makes it
// give up, and the general rules read the text instead.
import type { Mark, Node as PMNode, Schema } from '@tiptap/pm/model';

const ENTITIES: Record<string, string> = { amp: '&', lt: '<', gt: '>', nbsp: '\u00a0', quot: '"', '#39': "'" };
const MARKS: Record<string, string> = { strong: 'bold', em: 'italic', u: 'underline', s: 'strike' };
const ALIGN = /^text-align: (left|center|right|justify)$/;
const TOKEN = /<(\/?)([a-z][a-z0-9]*)((?: [a-z][a-z-]*="[^"<>]*")*)>|([^<]+)/y;
const ATTRIBUTE = / ([a-z][a-z-]*)="([^"]*)"/g;

class GiveUp extends Error {}

function giveUp(): never {
  throw new GiveUp();
}

function decode(text: string): string {
  if (/[\t\n\r\f]/.test(text)) giveUp();
  return text.replace(/&([a-z]+|#39);|&/g, (whole, name: string | undefined) => {
    const value = name ? ENTITIES[name] : undefined;
    return value ?? giveUp();
  });
}

function attributesOf(raw: string): Map<string, string> {
  const map = new Map<string, string>();
  for (const m of raw.matchAll(ATTRIBUTE)) {
    if (map.has(m[1])) giveUp();
    map.set(m[1], decode(m[2]));
  }
  return map;
}

interface Frame {
  tag: string;
  attrs: Map<string, string>;
  children: PMNode[];
}

/** The document of `html`, or null when the general rules must read it. */
export function parseEditorHtml(html: string, schema: Schema): PMNode | null {
  try {
    return parse(html, schema);
  } catch (error) {
    if (error instanceof GiveUp || error instanceof RangeError) return null;
    throw error;
  }
}

function parse(html: string, schema: Schema): PMNode {
  const { nodes } = schema;
  const stack: Frame[] = [{ tag: '#doc', attrs: new Map(), children: [] }];
  let marks: readonly Mark[] = [];
  const markTags: string[] = [];
  // Inline content of the open textblock: text runs are merged when their marks agree.
  let inline: PMNode[] | null = null;

  const top = () => stack[stack.length - 1];
  const inTextblock = () => inline !== null;

  const addText = (raw: string) => {
    if (!inline) giveUp();
    const text = decode(raw);
    // White space the general rules would collapse or strip.
    if (text.includes('  ')) giveUp();
    const before = inline[inline.length - 1];
    if (text.startsWith(' ') && (!before || before.type.name === 'hardBreak' || (before.isText && before.text!.endsWith(' ')))) giveUp();
    const node = schema.text(text, marks);
    if (before?.isText && before.sameMarkup(node)) inline[inline.length - 1] = schema.text(before.text! + text, marks);
    else inline.push(node);
  };

  const closeTextblock = (): PMNode[] => {
    const content = inline!;
    const last = content[content.length - 1];
    if (last?.isText && last.text!.endsWith(' ')) giveUp();
    if (markTags.length) giveUp();
    inline = null;
    return content;
  };

  TOKEN.lastIndex = 0;
  while (TOKEN.lastIndex < html.length) {
    const at = TOKEN.lastIndex;
    const m = TOKEN.exec(html);
    if (!m || m.index !== at) giveUp();
    const [, slash, tag, rawAttrs, text] = m;
    if (text !== undefined) {
      addText(text);
      continue;
    }
    const closing = slash === '/';
    const attrs = attributesOf(rawAttrs ?? '');

    // A comment's mark: one data-comment id, no nesting.
    if (tag === 'span') {
      if (!inTextblock()) giveUp();
      if (!closing) {
        const id = attrs.get('data-comment');
        if (attrs.size !== 1 || !id || markTags.includes('span')) giveUp();
        markTags.push('span');
        marks = schema.marks.comment.create({ id }).addToSet(marks);
      } else {
        if (attrs.size || markTags[markTags.length - 1] !== 'span') giveUp();
        markTags.pop();
        marks = schema.marks.comment.removeFromSet(marks);
      }
      continue;
    }
    if (tag in MARKS) {
      if (!inTextblock() || attrs.size) giveUp();
      if (!closing) {
        if (markTags.includes(tag)) giveUp();
        markTags.push(tag);
        marks = schema.marks[MARKS[tag]].create().addToSet(marks);
      } else {
        if (markTags[markTags.length - 1] !== tag) giveUp();
        markTags.pop();
        marks = schema.marks[MARKS[tag]].removeFromSet(marks);
      }
      continue;
    }
    if (tag === 'br') {
      if (closing || !inline || attrs.size) giveUp();
      inline.push(nodes.hardBreak.create(null, null, marks));
      continue;
    }
    if (tag === 'hr') {
      if (closing || inTextblock() || attrs.size || !acceptsBlocks(top().tag)) giveUp();
      if (top().tag === 'li' && top().children.length === 0) giveUp();
      top().children.push(nodes.horizontalRule.create());
      continue;
    }

    if (!closing) {
      if (inTextblock()) giveUp();
      const parent = top().tag;
      if (tag === 'li') {
        if (parent !== 'ul' && parent !== 'ol') giveUp();
      } else if (parent === 'ul' || parent === 'ol' || !acceptsBlocks(parent)) {
        giveUp();
      } else if (parent === 'li' && top().children.length === 0 && tag !== 'p') {
        giveUp(); // a list item begins with a paragraph
      }
      checkAttributes(tag, attrs);
      stack.push({ tag, attrs, children: [] });
      if (tag === 'p' || tag === 'h1' || tag === 'h2' || tag === 'h3') inline = [];
      continue;
    }

    const frame = top();
    if (frame.tag !== tag || stack.length === 1) giveUp();
    stack.pop();
    top().children.push(build(frame, inTextblock() ? closeTextblock() : frame.children, schema));
  }

  if (stack.length !== 1 || inTextblock()) giveUp();
  const blocks = stack[0].children;
  if (!blocks.length) giveUp();
  const doc = nodes.doc.create(null, blocks);
  doc.check();
  return doc;
}

function acceptsBlocks(tag: string): boolean {
  return tag === '#doc' || tag === 'blockquote' || tag === 'li';
}

function checkAttributes(tag: string, attrs: Map<string, string>): void {
  for (const [name, value] of attrs) {
    if (name === 'style' && (tag === 'p' || tag === 'h1' || tag === 'h2' || tag === 'h3') && ALIGN.test(value)) continue;
    if (tag === 'ol' && name === 'start' && /^[1-9][0-9]{0,8}$/.test(value)) continue;
    if (tag === 'ol' && name === 'type' && /^[aAiI1]$/.test(value)) continue;
    if (name === 'dir' && (value === 'rtl' || value === 'ltr') && (tag === 'p' || tag === 'li' || tag === 'h1' || tag === 'h2' || tag === 'h3')) continue;
    giveUp();
  }
}

function build(frame: Frame, content: PMNode[], schema: Schema): PMNode {
  const { nodes } = schema;
  const align = frame.attrs.get('style')?.match(ALIGN)?.[1] ?? null;
  const dir = frame.attrs.get('dir') ?? null;
  switch (frame.tag) {
    case 'p':
      return nodes.paragraph.create({ textAlign: align, dir }, content);
    case 'h1':
    case 'h2':
    case 'h3':
      return nodes.heading.create({ level: Number(frame.tag[1]), textAlign: align, dir }, content);
    case 'blockquote':
      if (!content.length) giveUp();
      return nodes.blockquote.create(null, content);
    case 'ul':
      if (!content.length) giveUp();
      return nodes.bulletList.create(null, content);
    case 'ol':
      if (!content.length) giveUp();
      return nodes.orderedList.create(
        { start: frame.attrs.has('start') ? Number(frame.attrs.get('start')) : 1, type: frame.attrs.get('type') ?? null },
        content,
      );
    case 'li':
      if (!content.length || content[0].type !== nodes.paragraph) giveUp();
      return nodes.listItem.create({ dir }, content);
    default:
      return giveUp();
  }
}
