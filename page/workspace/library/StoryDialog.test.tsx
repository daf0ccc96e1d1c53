// The story dialog shows a refilled form from the first paint of each opening: keys typed at
// once must not land in the text of the last opening.
import { act } from 'react';
import { flushSync } from 'react-dom';
import { describe, expect, it } from 'vitest';
import { StoryDialog } from './StoryDialog';
import { rootPerTest } from '@/test-support/react-root';

const view = rootPerTest();

const title = () => document.querySelector<HTMLInputElement>('input[name="title"]');

describe('the story dialog', () => {
  it('is empty and focused in the very first paint after opening again', () => {
    const show = (open: boolean) => flushSync(() => view.root.render(<StoryDialog open={open} onClose={() => undefined} />));
    show(true);
    act(() => {
      const input = title()!;
      // As React's own change tracking sees typing.
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(input, 'Dragon Song');
      input.dispatchEvent(new Event('input', { bubbles: true }));
    });
    expect(title()!.value).toBe('Dragon Song');
    show(false);
    // Only what is committed synchronously: no later work has run when the writer starts typing.
    show(true);
    expect(title()!.value).toBe('');
    expect(document.activeElement).toBe(title());
  });
});
