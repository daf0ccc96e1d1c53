import { describe, expect, it } from 'vitest';
import { tabKeyTarget } from './tab-keys';

describe('tabKeyTarget', () => {
  const tabs = ['a', 'b', 'c'];
  it.each([
    ['ArrowDown', 'a', 'b'],
    ['ArrowRight', 'b', 'c'],
    ['ArrowDown', 'c', 'a'],
    ['ArrowUp', 'a', 'c'],
    ['ArrowLeft', 'c', 'b'],
    ['Home', 'c', 'a'],
    ['End', 'a', 'c'],
    ['Enter', 'a', null],
    ['Tab', 'b', null],
  ])('%s from %s leads to %s', (key, from, to) => {
    expect(tabKeyTarget(key, tabs, from)).toBe(to);
  });
});
