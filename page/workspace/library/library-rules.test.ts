import { describe, expect, it, vi } from 'vitest';
import type { Story } from '@/lib/records';
import { emptyListText, visibleStories } from './story-list';
import { emptyStoryForm, storyFormOf, submitStoryForm, targetWords, toggleNanowrimo } from './story-form';
import { STORY_LANGUAGES, languageOptions } from './languages';
import { addTag } from './tags';
import { storyStatus } from './story-status';

function story(title: string, extra: Partial<Story> = {}): Story {
  return {
    id: title,
    title,
    genre: null,
    status: 'drafting',
    synopsis: null,
    cover_image: null,
    target_words: null,
    tags: [],
    archived: false,
    language: '',
    created_at: '2024-01-01T00:00:00.000Z',
    updated_at: '2024-01-01T00:00:00.000Z',
    deleted_at: null,
    sync_status: 'pending_push',
    server_updated_at: null,
    ...extra,
  };
}

describe('the sidebar list', () => {
  const stories = [
    story('Dragon Song'),
    story('Dragonfly Summer', { archived: true }),
    story('Night Train'),
    story('Gone Dragon', { deleted_at: '2024-01-02T00:00:00.000Z' }),
  ];
  const titles = (list: Story[]) => list.map((s) => s.title);

  it.each([
    ['everything live and unarchived', false, '', ['Dragon Song', 'Night Train']],
    ['archived stories too, in order, when the toggle is on', true, '', ['Dragon Song', 'Dragonfly Summer', 'Night Train']],
    ['"DRA" without archived stories', false, 'DRA', ['Dragon Song']],
    ['"DRA" with archived stories', true, 'DRA', ['Dragon Song', 'Dragonfly Summer']],
    ['nothing for text no title holds', false, 'zeppelin', []],
  ])('lists %s', (_name, showArchived, search, expected) => {
    expect(titles(visibleStories(stories, { showArchived, search }))).toEqual(expected);
  });

  it.each([
    [{ showArchived: false, search: 'x' }, 'No stories match your search.'],
    [{ showArchived: true, search: 'x' }, 'No stories match your search.'],
    [{ showArchived: true, search: '' }, 'No archived stories.'],
    [{ showArchived: false, search: '' }, 'No stories yet. Create your first story!'],
  ])('says so when nothing is left (%j)', (filter, text) => {
    expect(emptyListText(filter)).toBe(text);
  });
});

describe('tags', () => {
  it('keeps one tag for Sci-Fi and "sci-fi "', () => {
    expect(addTag(addTag([], 'Sci-Fi'), 'sci-fi ')).toEqual(['sci-fi']);
  });

  it.each([
    ['', []],
    ['   ', []],
    ['  Epic  ', ['epic']],
  ])('adds %j as %j', (text, tags) => {
    expect(addTag([], text)).toEqual(tags);
  });
});

describe('the NaNoWriMo goal', () => {
  it('is set by one press and cleared by the second', () => {
    expect(toggleNanowrimo('')).toBe('50000');
    expect(toggleNanowrimo(toggleNanowrimo(''))).toBe('');
    expect(toggleNanowrimo('80000')).toBe('50000');
  });

  it.each([
    ['', null],
    ['80000', 80000],
    [' 50000 ', 50000],
    ['12abc', 12],
    ['abc', null],
    ['-5', 0],
  ])('reads the target %j as %j', (text, words) => {
    expect(targetWords(text)).toBe(words);
  });
});

describe('saving the story dialog', () => {
  function ops(fail?: 'create' | 'update') {
    const calls: unknown[][] = [];
    return {
      calls,
      createStory: vi.fn(async (...args: unknown[]) => {
        calls.push(['createStory', ...args]);
        if (fail === 'create') throw new Error('disk full');
        return story('New', { id: 'N1' });
      }),
      updateStory: vi.fn(async (...args: unknown[]) => {
        calls.push(['updateStory', ...args]);
        if (fail === 'update') throw new Error('disk full');
      }),
    };
  }

  it('creates the story, then sets its tags, status and target, with a tag typed and not entered', async () => {
    const o = ops();
    const form = { ...emptyStoryForm(), title: '  Dragon Song ', target: '50000', tags: ['epic'], tagEntry: 'Dragons' };
    expect(await submitStoryForm(form, null, o)).toBe(true);
    expect(o.calls).toEqual([
      ['createStory', 'Dragon Song', undefined, undefined],
      ['updateStory', 'N1', { tags: ['epic', 'dragons'], status: 'drafting', target_words: 50000, language: '', deadline: '', writing_days: 127 }],
    ]);
  });

  it('passes the genre and synopsis when given', async () => {
    const o = ops();
    await submitStoryForm({ ...emptyStoryForm(), title: 'T', genre: 'Fantasy', synopsis: 'A tale' }, null, o);
    expect(o.calls[0]).toEqual(['createStory', 'T', 'Fantasy', 'A tale']);
    expect(o.calls[1]).toEqual(['updateStory', 'N1', { tags: [], status: 'drafting', target_words: null, language: '', deadline: '', writing_days: 127 }]);
  });

  it('does nothing for a blank title', async () => {
    const o = ops();
    expect(await submitStoryForm({ ...emptyStoryForm(), title: '   ' }, null, o)).toBe(false);
    expect(o.calls).toEqual([]);
  });

  it('stops at a failing create', async () => {
    const o = ops('create');
    await expect(submitStoryForm({ ...emptyStoryForm(), title: 'T' }, null, o)).rejects.toThrow('disk full');
    expect(o.updateStory).not.toHaveBeenCalled();
  });

  it('completes the story it already made when a retry follows a failed completion', async () => {
    const o = ops('update');
    const attempt = { story: null };
    const form = { ...emptyStoryForm(), title: 'T', target: '900' };
    await expect(submitStoryForm(form, null, o, attempt)).rejects.toThrow('disk full');
    o.updateStory.mockImplementation(async (...args: unknown[]) => {
      o.calls.push(['updateStory', ...args]);
    });
    expect(await submitStoryForm({ ...form, title: 'T2' }, null, o, attempt)).toBe(true);
    expect(o.createStory).toHaveBeenCalledTimes(1);
    expect(o.calls.at(-1)).toEqual([
      'updateStory',
      'N1',
      { title: 'T2', genre: null, synopsis: null, status: 'drafting', target_words: 900, language: '', deadline: '', writing_days: 127, tags: [] },
    ]);
  });

  it('updates an edited story in one call, empty texts as none', async () => {
    const o = ops();
    const existing = story('Old', { id: 'S1', genre: 'Horror', synopsis: 'x', tags: ['a'], target_words: 9000 });
    const form = { ...storyFormOf(existing), title: 'New title', genre: '', synopsis: '', target: '' };
    await submitStoryForm(form, existing, o);
    expect(o.calls).toEqual([
      [
        'updateStory',
        'S1',
        { title: 'New title', genre: null, synopsis: null, status: 'drafting', target_words: null, language: '', deadline: '', writing_days: 127, tags: ['a'] },
      ],
    ]);
  });

  it('sets the chosen language on a new story and keeps or changes an edited one', async () => {
    const o = ops();
    await submitStoryForm({ ...emptyStoryForm(), title: 'Abroad', language: 'fr-CA' }, null, o);
    expect(o.calls[1]).toEqual(['updateStory', 'N1', { tags: [], status: 'drafting', target_words: null, language: 'fr-CA', deadline: '', writing_days: 127 }]);
    const existing = story('Heimat', { id: 'S2', language: 'de' });
    expect(storyFormOf(existing).language).toBe('de');
    await submitStoryForm({ ...storyFormOf(existing), language: '' }, existing, o);
    expect(o.calls.at(-1)?.[2]).toMatchObject({ title: 'Heimat', language: '' });
  });

  it('refills the form from a story', () => {
    expect(storyFormOf(story('T', { target_words: 80000, genre: null, tags: ['x'], deadline: '2027-03-01', writing_days: 31 }))).toEqual({
      title: 'T',
      genre: '',
      status: 'drafting',
      synopsis: '',
      target: '80000',
      language: '',
      deadline: '2027-03-01',
      writingDays: 31,
      tags: ['x'],
      tagEntry: '',
    });
  });

  it('saves the deadline and writing days of a new and an edited story', async () => {
    const o = ops();
    await submitStoryForm({ ...emptyStoryForm(), title: 'Due', deadline: '2027-03-01', writingDays: 31 }, null, o);
    expect(o.calls[1]?.[2]).toMatchObject({ deadline: '2027-03-01', writing_days: 31 });
    const existing = story('Due', { id: 'S3', deadline: '2027-03-01', writing_days: 31 });
    await submitStoryForm({ ...storyFormOf(existing), deadline: '' }, existing, o);
    expect(o.calls.at(-1)?.[2]).toMatchObject({ deadline: '', writing_days: 31 });
  });
});

describe('story statuses', () => {
  it('labels known statuses and leaves unknown ones blank with a mid-grey dot', () => {
    expect(storyStatus('first_draft').label).toBe('First Draft');
    expect(storyStatus('complete').badge).toBe('success');
    expect(storyStatus('lost').label).toBe('');
    expect(storyStatus('lost').dot).toContain('bg-gray-400');
  });
});

describe('the story languages', () => {
  it('offer the writer’s languages first, then tags with readable names, each once and of the shape the core takes', () => {
    expect(STORY_LANGUAGES[0]).toEqual({ tag: '', name: "Writer's languages (default)" });
    const tags = STORY_LANGUAGES.map((l) => l.tag);
    expect(new Set(tags).size).toBe(tags.length);
    for (const tag of tags.slice(1)) expect(tag).toMatch(/^[A-Za-z]{2,8}(-[A-Za-z0-9]{1,8})*$/);
    expect(STORY_LANGUAGES.find((l) => l.tag === 'nb')?.name).toBe('Norwegian Bokmål');
    expect(languageOptions('en-GB').find((o) => o.value === 'en-GB')?.label).toBe('English (United Kingdom) — en-GB');
  });

  it('keep a tag the list lacks as it is', () => {
    expect(languageOptions('gd').at(-1)).toEqual({ value: 'gd', label: 'gd' });
    expect(languageOptions('').length).toBe(STORY_LANGUAGES.length);
  });
});
