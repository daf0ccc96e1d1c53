// Words of a scene: the document's text with one space before every paragraph or heading (and
// for every line break and rule), split at U+0020 only, empty pieces dropped. Since blocks are
// always separated, a document's count is the sum of its blocks' counts; each block's count is
// remembered while the block is unchanged, so a keystroke in a long scene recounts one paragraph.
import type { Node as PMNode, Schema } from '@tiptap/pm/model';
import { parseContent } from './content-format';

const blockWordCache = new WeakMap<PMNode, number>();

export function countWords(doc: PMNode): number {
  let words = 0;
  doc.forEach((block) => {
    words += blockWords(block);
  });
  return words;
}

/** Words of stored HTML, read as the editor reads it. */
export function countWordsInHtml(html: string, schema: Schema): number {
  return countWords(parseContent(html, schema));
}

function blockWords(node: PMNode): number {
  let words = blockWordCache.get(node);
  if (words === undefined) {
    if (node.isTextblock) {
      words = countPieces(textblockText(node));
    } else {
      words = 0;
      node.forEach((child) => {
        words! += blockWords(child);
      });
    }
    blockWordCache.set(node, words);
  }
  return words;
}

// A line break (or any other inline leaf) is one space.
function textblockText(node: PMNode): string {
  let text = '';
  node.forEach((child) => {
    text += child.isText ? child.text : ' ';
  });
  return text;
}

/** The number of non-empty pieces of `text` split at U+0020. */
export function countPieces(text: string): number {
  let pieces = 0;
  let inPiece = false;
  for (let i = 0; i < text.length; i++) {
    const space = text.charCodeAt(i) === 0x20;
    if (!space && !inPiece) pieces++;
    inPiece = !space;
  }
  return pieces;
}
