import { describe, expect, it } from 'vitest';
import type { BibleField } from '@/lib/records';
import { fromDrafts, moved, readFields, readValues, removedFields, toDraft, valuesText } from './own-fields';

const age: BibleField = { id: 'a', name: 'Age', kind: 'number', options: [] };
const arc: BibleField = { id: 'b', name: 'Arc', kind: 'choice', options: ['Up', 'Down'] };

describe("the story's own fields on the page", () => {
  it.each([
    ['', []],
    ['not json', []],
    ['{"a":1}', []],
    [JSON.stringify([age, { name: 'no id' }]), [age]],
  ])('reads the stored list %s', (text, fields) => {
    expect(readFields(text)).toEqual(fields);
  });

  it('stores numbers as numbers, drops emptied values and keeps values of fields it does not show', () => {
    const kept = { a: 30, gone: 'old' };
    expect(JSON.parse(valuesText([age, arc], { a: '31', b: 'Up' }, kept))).toEqual({ a: 31, b: 'Up', gone: 'old' });
    expect(JSON.parse(valuesText([age, arc], { a: ' ', b: 'Down' }, kept))).toEqual({ b: 'Down', gone: 'old' });
    expect(readValues('[1]')).toEqual({});
  });

  it('sends drafts with their ids, trimmed names and options only for a choice', () => {
    const drafts = [toDraft(arc), { name: ' Job ', kind: 'short_text' as const, options: 'x, y' }, { ...toDraft(age), kind: 'choice' as const, options: ' 1 , ,2' }];
    expect(fromDrafts(drafts)).toEqual([
      { id: 'b', name: 'Arc', kind: 'choice', options: ['Up', 'Down'] },
      { name: 'Job', kind: 'short_text', options: [] },
      { id: 'a', name: 'Age', kind: 'choice', options: ['1', '2'] },
    ]);
    expect(removedFields([age, arc], [toDraft(arc)])).toEqual([age]);
  });

  it('moves a field one place and never past either end', () => {
    expect(moved([1, 2, 3], 0, 1)).toEqual([2, 1, 3]);
    expect(moved([1, 2, 3], 0, -1)).toEqual([1, 2, 3]);
    expect(moved([1, 2, 3], 2, 1)).toEqual([1, 2, 3]);
  });
});
