// A scene's stored text: an HTML fragment of its top-level blocks, with a fixed vocabulary
// (p, h1-h3, strong, em, u, s, ul/ol/li, blockquote, hr, br, a text-align style, a dir of "rtl"
// or "ltr" on p, h1-h3 and li, and a span with a data-comment id around commented words, outside
// the other marks).
//
// Writing: blocks are serialised by hand rather than through the DOM, and each block's HTML is
// remembered for as long as the block itself is unchanged (documents share unchanged nodes
// between versions), so producing the HTML of a long scene after one keystroke only renders the
// block that changed.
//
// Reading: the editor's own HTML parser with its rules (b and i unless styled normal, font
// weights and styles, text decorations, del and strike, h4-h6 as paragraphs...).
import { createDocument } from '@tiptap/core';
import type { Mark, Node as PMNode, Schema } from '@tiptap/pm/model';
import { parseEditorHtml } from './fast-parse';

const MARK_TAGS: Record<string, string> = { comment: 'span', bold: 'strong', italic: 'em', underline: 'u', strike: 's' };
// Outermost first.
const MARK_RANK: Record<string, number> = { comment: -1, bold: 0, italic: 1, underline: 2, strike: 3 };
const ALIGNMENTS = new Set(['left', 'center', 'right', 'justify']);

const blockHtmlCache = new WeakMap<PMNode, string>();

/** The stored HTML of a document. */
export function serializeContent(doc: PMNode): string {
  return childrenHtml(doc);
}

/** Parses stored HTML into a document; the empty string gives one empty paragraph. */
export function parseContent(html: string, schema: Schema): PMNode {
  return parseEditorHtml(html, schema) ?? parseWithGeneralRules(html, schema);
}

/** The editor's HTML parser with its reading rules, for any HTML at all. */
export function parseWithGeneralRules(html: string, schema: Schema): PMNode {
  return createDocument(html, schema) as PMNode;
}

export function escapeText(text: string): string {
  return text.replace(/[&<>\u00a0]/g, (c) =>
    c === '&' ? '&amp;' : c === '<' ? '&lt;' : c === '>' ? '&gt;' : '&nbsp;',
  );
}

function escapeAttribute(value: string): string {
  return value.replace(/[&"]/g, (c) => (c === '&' ? '&amp;' : '&quot;'));
}

function childrenHtml(node: PMNode): string {
  let html = '';
  node.forEach((child) => {
    html += blockHtml(child);
  });
  return html;
}

function blockHtml(node: PMNode): string {
  let html = blockHtmlCache.get(node);
  if (html === undefined) {
    html = renderBlock(node);
    blockHtmlCache.set(node, html);
  }
  return html;
}

function alignment(node: PMNode): string {
  const align = node.attrs.textAlign as string | null | undefined;
  return (align && ALIGNMENTS.has(align) ? ` style="text-align: ${align}"` : '') + direction(node);
}

function direction(node: PMNode): string {
  const dir = node.attrs.dir as string | null | undefined;
  return dir === 'rtl' || dir === 'ltr' ? ` dir="${dir}"` : '';
}

function renderBlock(node: PMNode): string {
  switch (node.type.name) {
    case 'paragraph':
      return `<p${alignment(node)}>${inlineHtml(node)}</p>`;
    case 'heading': {
      const tag = `h${node.attrs.level as number}`;
      return `<${tag}${alignment(node)}>${inlineHtml(node)}</${tag}>`;
    }
    case 'blockquote':
      return `<blockquote>${childrenHtml(node)}</blockquote>`;
    case 'bulletList':
      return `<ul>${childrenHtml(node)}</ul>`;
    case 'orderedList': {
      const start = node.attrs.start as number;
      const type = node.attrs.type as string | null;
      const attrs = `${start !== 1 ? ` start="${start}"` : ''}${type ? ` type="${escapeAttribute(type)}"` : ''}`;
      return `<ol${attrs}>${childrenHtml(node)}</ol>`;
    }
    case 'listItem':
      return `<li${direction(node)}>${childrenHtml(node)}</li>`;
    case 'horizontalRule':
      return '<hr>';
    default:
      return node.isTextblock ? `<p>${inlineHtml(node)}</p>` : childrenHtml(node);
  }
}

function openTag(mark: Mark): string {
  const tag = MARK_TAGS[mark.type.name];
  return mark.type.name === 'comment' ? `<span data-comment="${escapeAttribute(String(mark.attrs.id ?? ''))}">` : `<${tag}>`;
}

function sortedMarks(marks: readonly Mark[]): Mark[] {
  return marks
    .filter((mark) => mark.type.name in MARK_TAGS)
    .sort((a, b) => MARK_RANK[a.type.name] - MARK_RANK[b.type.name]);
}

// Marks shared with the previous run stay open, outermost first, as the DOM serialiser does.
function inlineHtml(textblock: PMNode): string {
  let html = '';
  const open: Mark[] = [];
  textblock.forEach((child) => {
    const marks = sortedMarks(child.marks);
    let keep = 0;
    while (keep < open.length && keep < marks.length && marks[keep].eq(open[keep])) keep++;
    while (open.length > keep) html += `</${MARK_TAGS[open.pop()!.type.name]}>`;
    for (let i = keep; i < marks.length; i++) {
      html += openTag(marks[i]);
      open.push(marks[i]);
    }
    if (child.isText) html += escapeText(child.text ?? '');
    else if (child.type.name === 'hardBreak') html += '<br>';
  });
  while (open.length) html += `</${MARK_TAGS[open.pop()!.type.name]}>`;
  return html;
}
