import { describe, expect, it } from 'vitest';
import { moodColour, sceneCountLabel } from './corkboard-rules';

describe('the corkboard', () => {
  it.each([
    ['Tense, sad', 'red'],
    ['hopeful', 'indigo'],
    ['', 'none'],
    [null, 'none'],
    ['Bittersweet ROMANTIC', 'pink'],
    ['comedic action', 'yellow'],
    ['quietly sad', 'blue'],
    ['all action', 'orange'],
    ['Mysterious', 'purple'],
  ])('gives the mood %j a %s strip', (mood, colour) => expect(moodColour(mood)).toBe(colour));

  it('counts scenes with the singular only for one', () => {
    expect([0, 1, 2].map(sceneCountLabel)).toEqual(['0 scenes', '1 scene', '2 scenes']);
  });
});
