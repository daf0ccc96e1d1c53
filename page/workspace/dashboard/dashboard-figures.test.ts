import { describe, expect, it } from 'vitest';
import type { Story, StoryFigures } from '@/lib/records';
import { goalPercent, recentStories, streakText, summaryLine, totalWords } from './dashboard-figures';

function story(id: string, updated_at: string, extra: Partial<Story> = {}): Story {
  return {
    id,
    title: id,
    genre: null,
    status: 'drafting',
    synopsis: null,
    cover_image: null,
    target_words: null,
    tags: [],
    archived: false,
    language: '',
    created_at: updated_at,
    updated_at,
    deleted_at: null,
    sync_status: 'synced',
    server_updated_at: null,
    ...extra,
  };
}

function figures(id: string, words: number): StoryFigures {
  return { id, words, scenes: 1, chapters: 1, parts: 0, last_update: '' };
}

describe('recent stories', () => {
  it('lists the three updated last, leaving out an archived story updated after them', () => {
    const stories = [
      story('A', '2024-03-01T10:00:00.000Z'),
      story('B', '2024-03-04T10:00:00.000Z'),
      story('C', '2024-03-02T10:00:00.000Z'),
      story('D', '2024-03-03T10:00:00.000Z'),
      story('Z', '2024-03-09T10:00:00.000Z', { archived: true }),
      story('X', '2024-03-10T10:00:00.000Z', { deleted_at: '2024-03-10T10:00:00.000Z' }),
    ];
    expect(recentStories(stories).map((s) => s.id)).toEqual(['B', 'D', 'C']);
  });
});

describe('total words', () => {
  it("adds the core's figures of the loaded stories, archived ones included, and no other", () => {
    const stories = [story('A', 'x'), story('Z', 'x', { archived: true }), story('D', 'x', { deleted_at: 'gone' })];
    expect(totalWords(stories, [figures('A', 1234), figures('Z', 66), figures('D', 500), figures('Q', 9)])).toBe(1300);
  });
});

describe('summary line', () => {
  it.each([
    [0, 0, 'No stories yet. Create your first one.'],
    [1, 0, '1 story · 0 words written'],
    [2, 15_049, '2 stories · 15.0k words written'],
    [3, 999, '3 stories · 999 words written'],
  ])('%i stories with %i words: %s', (count, words, text) => {
    expect(summaryLine(count, words)).toBe(text);
  });
});

describe('figures', () => {
  it('say "day" only for one', () => {
    expect([0, 1, 2].map(streakText)).toEqual(['0 days', '1 day', '2 days']);
  });

  it('give the goal percent rounded and not capped', () => {
    expect(goalPercent(0, 80000)).toBe(0);
    expect(goalPercent(1234, 5000)).toBe(25);
    expect(goalPercent(60000, 50000)).toBe(120);
  });
});
