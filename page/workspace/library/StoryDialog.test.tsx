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

  it("offers the languages and shows the edited story's own", () => {
    const edited = {
      id: 'S1', title: 'Heimat', genre: null, status: 'drafting', synopsis: null, cover_image: null, target_words: null,
      tags: [], archived: false, language: 'de', created_at: 'a', updated_at: 'a', deleted_at: null, sync_status: 'synced' as const,
      server_updated_at: null,
    };
    flushSync(() => view.root.render(<StoryDialog open story={edited} onClose={() => undefined} />));
    const select = document.querySelector<HTMLSelectElement>('select[name="language"]')!;
    expect(select.value).toBe('de');
    const labels = [...select.options].map((o) => o.textContent);
    expect(labels[0]).toBe("Writer's languages (default)");
    expect(labels).toContain('German — de');
    expect(document.querySelector('label[for="' + select.id + '"]')?.textContent ?? select.closest('label')?.textContent).toContain('Language');
  });
});
