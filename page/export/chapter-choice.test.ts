import { beforeEach, describe, expect, it } from 'vitest';
import { chapterChoiceStore, chooseAllChapters, chooseNoChapters, chosenChapterIds, setChapterChosen } from './chapter-choice';
import { chapterCountText } from './export-chapters';

const chapters = ['A', 'B', 'C'].map((id) => ({ id, title: id, partTitle: '' }));
const chosen = (storyId: string) => chosenChapterIds(chapters, chapterChoiceStore.leftOut(storyId));

beforeEach(() => chapterChoiceStore.reset());

describe('the chapters chosen for export', () => {
  it('are all of them by default, and then none are named', () => {
    expect(chosen('S1')).toBeUndefined();
  });

  it('are named in export order once one is left out, per story', () => {
    setChapterChosen('S1', 'A', false);
    expect(chosen('S1')).toEqual(['B', 'C']);
    expect(chosen('S2')).toBeUndefined();
    setChapterChosen('S1', 'A', true);
    expect(chosen('S1')).toBeUndefined();
  });

  it('"None" leaves an empty list, "All" none named; a chapter left out that is gone no longer counts', () => {
    chooseNoChapters('S1', chapters);
    expect(chosen('S1')).toEqual([]);
    chooseAllChapters('S1');
    expect(chosen('S1')).toBeUndefined();
    setChapterChosen('S1', 'gone', false);
    expect(chosen('S1')).toBeUndefined();
  });

  it.each([
    [3, 12, '3 of 12 chapters'],
    [0, 2, '0 of 2 chapters'],
    [1, 1, '1 of 1 chapter'],
  ])('%i of %i reads "%s"', (n, total, text) => {
    expect(chapterCountText(n, total)).toBe(text);
  });
});
