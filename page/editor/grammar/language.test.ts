import { describe, expect, it } from 'vitest';
import { grammarDialectFor } from './language';

describe('the English the grammar checker reads a story as', () => {
  it.each([
    ['en-GB', 'en-US', 'British'],
    ['en_AU', 'en-US', 'Australian'],
    ['en-CA', 'de-DE', 'Canadian'],
    ['EN', 'en-GB', 'American'], // the story's own tag wins, and a bare "en" is American
    ['en-Latn-IN', 'en-US', 'Indian'],
    ['en-PH', 'en-US', 'American'],
    ['', 'en-GB', 'British'], // no story language: the first spelling language
    ['  ', 'en-NZ', 'British'],
  ])('story %j with spelling %j reads as %s', (story, spelling, dialect) => {
    expect(grammarDialectFor(story, spelling)).toBe(dialect);
  });

  it.each([
    ['de-DE', 'en-US'],
    ['fr', 'en-GB'],
    ['', 'he-IL'],
    ['eng', 'en-US'],
  ])('story %j with spelling %j is not checked', (story, spelling) => {
    expect(grammarDialectFor(story, spelling)).toBeNull();
  });
});
