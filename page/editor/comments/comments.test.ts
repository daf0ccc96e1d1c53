import { describe, expect, it } from 'vitest';
import { parseContent } from '../content-format';
import { sceneSchema } from '../extensions';
import { commentRanges, openCommentsInOrder, readComments, type SceneComment } from './comments';

const comment = (id: string, resolved = false): SceneComment => ({ id, text: id, created_at: '2027-01-02T10:00:00.000Z', resolved });

describe('a scene\'s comments', () => {
  it.each([
    ['nothing stored', null, []],
    ['text that is not JSON', '[{', []],
    ['not a list', '{"id":"a"}', []],
    ['entries out of shape are passed by', JSON.stringify([comment('a'), { id: 'b' }, { ...comment(''), id: '' }]), [comment('a')]],
  ])('reads %s', (_name, stored, list) => {
    expect(readComments(stored)).toEqual(list);
  });

  it('finds each comment\'s words across marks and lists the open ones in reading order, those without words last', () => {
    const doc = parseContent(
      '<p>x <span data-comment="b">one <strong>two</strong></span></p><p><span data-comment="a">three</span></p>',
      sceneSchema(),
    );
    const ranges = commentRanges(doc);
    expect(ranges.get('b')).toEqual({ from: 3, to: 10, text: 'one two' });
    expect(ranges.get('a')?.text).toBe('three');
    const list = [comment('gone'), comment('a'), comment('done', true), comment('b')];
    expect(openCommentsInOrder(list, ranges).map((c) => c.id)).toEqual(['b', 'a', 'gone']);
  });
});
