import { describe, expect, it } from 'vitest';
import { compareLabels } from './natural-order';

describe('the order of labels', () => {
  // Each row: labels given in the wrong order, and the order they sort into.
  it.each([
    ['digit runs as numbers', ['Day 10', 'Year 1204', 'Day 2'], ['Day 2', 'Day 10', 'Year 1204']],
    ['case ignored', ['day 3', 'Day 2', 'DAY 10'], ['Day 2', 'day 3', 'DAY 10']],
    ['several runs', ['1204-11-3', '1204-2-30', '999-12-31'], ['999-12-31', '1204-2-30', '1204-11-3']],
    ['numbers beyond any integer', ['Age 100000000000000000001', 'Age 99999999999999999999'], ['Age 99999999999999999999', 'Age 100000000000000000001']],
    ['text without digits', ['dusk', 'Dawn', 'noon'], ['Dawn', 'dusk', 'noon']],
    ['accents still count', ['ete', 'été', 'etf'], ['ete', 'été', 'etf']],
  ])('%s', (_name, given, sorted) => {
    expect([...given].sort(compareLabels)).toEqual(sorted);
  });

  it('finds labels that differ only in case equal, so they keep their order', () => {
    expect(compareLabels('Day 2', 'day 2')).toBe(0);
    expect(['b:Dawn', 'a:dawn'].sort((x, y) => compareLabels(x.slice(2), y.slice(2)))).toEqual(['b:Dawn', 'a:dawn']);
  });
});
