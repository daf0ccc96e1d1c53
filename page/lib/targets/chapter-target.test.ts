import { describe, expect, it } from 'vitest';
import { chapterTargetOf, chapterTargetProgress } from './chapter-target';

describe('a chapter against its target', () => {
  it.each([
    [1200, 4000, { percent: 30, reached: false, label: '1,200 of 4,000 words' }],
    [3999, 4000, { percent: 99, reached: false, label: '3,999 of 4,000 words' }],
    [4000, 4000, { percent: 100, reached: true, label: '4,000 of 4,000 words' }],
    [9000, 4000, { percent: 100, reached: true, label: '9,000 of 4,000 words' }],
    [null, 10, { percent: 0, reached: false, label: '0 of 10 words' }],
  ] as const)('%s words of %s', (words, target, expected) => {
    expect(chapterTargetProgress(words, target)).toEqual(expected);
  });

  it('has none without a target, and reads the field as a whole number or none', () => {
    for (const target of [0, undefined, Number.NaN]) expect(chapterTargetProgress(100, target)).toBeNull();
    expect([chapterTargetOf(' 4000 '), chapterTargetOf(''), chapterTargetOf('-3'), chapterTargetOf('lots')]).toEqual([4000, 0, 0, 0]);
  });
});
