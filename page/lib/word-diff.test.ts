import { describe, expect, it } from 'vitest';
import { diffSide, wordDiff, type DiffPart } from './word-diff';

const same = (text: string): DiffPart => ({ kind: 'same', text });
const removed = (text: string): DiffPart => ({ kind: 'removed', text });
const added = (text: string): DiffPart => ({ kind: 'added', text });

describe('the word difference', () => {
  it.each<[string, string, string, DiffPart[]]>([
    ['identical texts', 'The lamp burned.', 'The lamp burned.', [same('The lamp burned.')]],
    ['both empty', '', '', []],
    ['all new', '', 'two words', [added('two words')]],
    ['all gone', 'two words', '', [removed('two words')]],
    ['one word replaced', 'the cat sat', 'the dog sat', [same('the '), removed('cat'), added('dog'), same(' sat')]],
    ['a word put in', 'a c', 'a b c', [same('a '), added('b '), same('c')]],
    ['a word taken out in the middle', 'one two three four', 'one three four', [same('one '), removed('two '), same('three four')]],
    ['punctuation belongs to its word', 'Hello, world.', 'Hello world.', [removed('Hello,'), added('Hello'), same(' world.')]],
    ['case counts', 'Dock', 'dock', [removed('Dock'), added('dock')]],
    ['a new paragraph', 'First.\n\nSecond.', 'First.\n\nSecond.\n\nThird.', [same('First.\n\nSecond.'), added('\n\nThird.')]],
    ['changes far apart', 'a b c d e', 'x b c d y', [removed('a'), added('x'), same(' b c d '), removed('e'), added('y')]],
    ['a phrase rewritten is one change', 'the lamp had gone out', 'the lamp was burning', [same('the lamp '), removed('had gone out'), added('was burning')]],
    ['a moved word', 'red green blue', 'green blue red', [removed('red '), same('green blue'), added(' red')]],
  ])('%s', (_name, before, after, parts) => {
    expect(wordDiff(before, after)).toEqual(parts);
  });

  it.each([
    ['she ran to the pier and the lamp went out', 'the lamp had gone out when she reached the pier'],
    ['  leading and  double  spaces\tand tabs ', 'leading and double spaces and tabs'],
    // Unrelated texts longer than the search goes: shown as replaced, still each side whole.
    [Array.from({ length: 3000 }, (_, i) => `w${i}`).join(' '), Array.from({ length: 3000 }, (_, i) => `v${i}`).join(' ')],
  ])('gives each side back exactly: %#', (before, after) => {
    const parts = wordDiff(before, after);
    expect(diffSide(parts, 'before').map((p) => p.text).join('')).toBe(before);
    expect(diffSide(parts, 'after').map((p) => p.text).join('')).toBe(after);
    // The shared words are all there is in common, and nothing shared is marked.
    expect(diffSide(parts, 'before').filter((p) => !p.changed).map((p) => p.text).join('')).toBe(
      parts.filter((p) => p.kind === 'same').map((p) => p.text).join(''),
    );
  });

  it('compares a long text paragraph by paragraph and the changed paragraphs word by word', () => {
    const paragraph = (i: number) => `Paragraph ${i} of the long scene goes on.`;
    const list = Array.from({ length: 200 }, (_, i) => paragraph(i));
    const before = list.join('\n\n');
    const edited = [...list];
    edited[10] = 'Paragraph 10 of the short scene goes on.';
    edited.splice(150, 1);
    edited.push('A last line.');
    const after = edited.join('\n\n');
    const parts = wordDiff(before, after);
    expect(diffSide(parts, 'before').map((p) => p.text).join('')).toBe(before);
    expect(diffSide(parts, 'after').map((p) => p.text).join('')).toBe(after);
    expect(parts.filter((p) => p.kind === 'removed').map((p) => p.text)).toEqual(['long', `${paragraph(150)}\n\n`]);
    expect(parts.filter((p) => p.kind === 'added').map((p) => p.text)).toEqual(['short', '\n\nA last line.']);
  });

  it('marks only what one side lacks', () => {
    const parts = wordDiff('keep this here', 'keep that here');
    expect(diffSide(parts, 'before')).toEqual([
      { text: 'keep ', changed: false },
      { text: 'this', changed: true },
      { text: ' here', changed: false },
    ]);
    expect(diffSide(parts, 'after').filter((p) => p.changed).map((p) => p.text)).toEqual(['that']);
  });
});
