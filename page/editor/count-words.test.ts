import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { parseContent } from './content-format';
import { countPieces, countWords, countWordsInHtml } from './count-words';
import { sceneSchema } from './extensions';

// The same table of cases the core's word counting is checked against.
const rules = JSON.parse(readFileSync(resolve(__dirname, '../../tests/data/text_rules.json'), 'utf8')) as {
  countWords: { name: string; html: string; expected: number }[];
};

describe('countWords', () => {
  it.each(rules.countWords)('$name', ({ html, expected }) => {
    expect(countWordsInHtml(html, sceneSchema())).toBe(expected);
  });

  it('recounts only what changed and still gives the whole count', () => {
    const schema = sceneSchema();
    const doc = parseContent('<p>one two</p><ul><li><p>three</p></li></ul><p>four</p>', schema);
    expect(countWords(doc)).toBe(4);
    const first = doc.child(0);
    const edited = doc.replace(1, first.nodeSize - 1, doc.slice(1, 4)); // "one" only
    expect(countWords(edited)).toBe(3);
  });

  it('splits at U+0020 only', () => {
    expect(countPieces('a\tb\nc\u00a0d')).toBe(1);
    expect(countPieces('  a  b ')).toBe(2);
    expect(countPieces('')).toBe(0);
  });

  it('reads a character outside the basic plane as one, and a lone surrogate as a letter', () => {
    expect(countPieces('\u{20000}\u{2A6A5}')).toBe(2);
    expect(countPieces('\ud800 \udc00x')).toBe(2);
  });
});
