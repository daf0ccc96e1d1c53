import { describe, expect, it } from 'vitest';
import { applyTheme } from './theme';

describe('theme marks on the root element', () => {
  it.each([
    ['light', []],
    ['dark', ['dark']],
    ['sepia', ['sepia']],
    [undefined, []],
    ['purple', []],
  ])('%s leaves %j', (theme, marks) => {
    const root = document.createElement('html');
    root.className = 'dark sepia other';
    applyTheme(theme as string | undefined, root);
    expect([...root.classList].filter((c) => c !== 'other')).toEqual(marks);
    expect(root.classList.contains('other')).toBe(true);
  });

  it('going from sepia to dark drops the sepia mark before the dark one applies', () => {
    const root = document.createElement('html');
    applyTheme('sepia', root);
    const order: string[] = [];
    const original = root.classList.add.bind(root.classList);
    root.classList.add = (...tokens: string[]) => {
      order.push(`add ${tokens} with ${[...root.classList].join(' ') || 'none'}`);
      original(...tokens);
    };
    applyTheme('dark', root);
    expect(order).toEqual(['add dark with none']);
    expect([...root.classList]).toEqual(['dark']);
  });
});
