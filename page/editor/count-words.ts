// Words of a scene: the document's text with one space before every paragraph or heading (and
// for every line break and rule), split at U+0020 only. Each Han, Hiragana or Katakana character
// is a word of its own and ends the piece before it; a piece of punctuation and symbols only
// counts nothing. Since blocks are always separated, a document's count is the sum of its
// blocks' counts; each block's count is remembered while the block is unchanged, so a keystroke
// in a long scene recounts one paragraph.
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

/**
 * The words of `text`: pieces split at U+0020 holding something other than punctuation and
 * symbols (Unicode P* and S*), plus one for each Han, Hiragana or Katakana character, which also
 * ends the piece before it.
 */
export function countPieces(text: string): number {
  let words = 0;
  let counted = false;
  for (let i = 0; i < text.length; i++) {
    const unit = text.charCodeAt(i);
    if (unit < 0x80) {
      // ASCII: a space, a punctuation mark or symbol, or a letter or digit.
      if (unit === 0x20) counted = false;
      else if (!isAsciiMark(unit) && !counted) {
        words++;
        counted = true;
      }
      continue;
    }
    let cp = unit;
    if (unit >= 0xd800 && unit <= 0xdbff && i + 1 < text.length) {
      const low = text.charCodeAt(i + 1);
      if (low >= 0xdc00 && low <= 0xdfff) {
        cp = (unit - 0xd800) * 0x400 + (low - 0xdc00) + 0x10000;
        i++;
      }
    }
    if (PUNCTUATION_OR_SYMBOL.test(String.fromCodePoint(cp))) continue;
    if (cp >= 0x3000 && isIdeographOrKana(cp)) {
      words++;
      counted = false;
    } else if (!counted) {
      words++;
      counted = true;
    }
  }
  return words;
}

const PUNCTUATION_OR_SYMBOL = /^[\p{P}\p{S}]$/u;

// ASCII punctuation and symbols, all of them P* or S* in Unicode.
function isAsciiMark(c: number): boolean {
  return (c >= 0x21 && c <= 0x2f) || (c >= 0x3a && c <= 0x40) || (c >= 0x5b && c <= 0x60) || (c >= 0x7b && c <= 0x7e);
}

// Han (with the ideographic iteration mark and numerals), Hiragana and Katakana, by block, the
// same ranges as the core's count; punctuation and symbols inside them are taken out first.
const IDEOGRAPH_OR_KANA: readonly (readonly [number, number])[] = [
  [0x3005, 0x3007],
  [0x3021, 0x3029],
  [0x3038, 0x303b],
  [0x3041, 0x309f],
  [0x30a0, 0x30ff],
  [0x31f0, 0x31ff],
  [0x3400, 0x4dbf],
  [0x4e00, 0x9fff],
  [0xf900, 0xfaff],
  [0xff66, 0xff9f],
  [0x1aff0, 0x1b16f],
  [0x20000, 0x2fa1f],
  [0x30000, 0x323af],
];

function isIdeographOrKana(cp: number): boolean {
  for (const [first, last] of IDEOGRAPH_OR_KANA) if (cp >= first && cp <= last) return true;
  return false;
}
