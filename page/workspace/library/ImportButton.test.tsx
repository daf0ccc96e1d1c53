// "Import…" is busy from the moment a file is picked until the core answers, then opens the new
// story and says what happened; a cancelled dialog changes nothing.
import { act } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { rootPerTest } from '@/test-support/react-root';

const calls: { method: string; params: unknown }[] = [];
let answers: Record<string, () => Promise<unknown>> = {};
vi.mock('@/lib/bridge', () => ({
  call: (method: string, params: unknown) => {
    calls.push({ method, params });
    return answers[method]?.() ?? Promise.resolve(null);
  },
}));

const { ImportButton } = await import('./ImportButton');

const view = rootPerTest();
const opened: string[] = [];

beforeEach(() => {
  calls.length = 0;
  opened.length = 0;
  act(() => view.root.render(<ImportButton onImported={(id) => opened.push(id)} />));
});

const button = () => view.host.querySelector<HTMLButtonElement>('[data-testid="import-story"]')!;
const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));

describe('the import button', () => {
  it('is busy while the core imports, then opens the new story and shows the summary', async () => {
    let finish!: (value: unknown) => void;
    answers = {
      'dialog.open': () => Promise.resolve('/picked/draft.docx'),
      'library.importManuscript': () => new Promise((resolve) => (finish = resolve)),
    };
    act(() => button().click());
    await settle();
    expect(button().textContent).toBe('Importing…');
    expect(button().disabled).toBe(true);
    expect(button().getAttribute('aria-busy')).toBe('true');
    expect(calls.map((c) => c.method)).toEqual(['dialog.open', 'library.importManuscript']);
    expect(calls[0].params).toEqual({
      filters: [{ name: 'Manuscripts (Word, OpenDocument, Markdown, plain text)', extensions: ['docx', 'odt', 'md', 'txt'] }],
    });
    expect(opened).toEqual([]);

    finish({ storyId: 's1', message: 'Imported 1 story: 1 chapter, 1 scene, 3 words.' });
    await settle();
    expect(button().textContent).toBe('Import…');
    expect(opened).toEqual(['s1']);
    expect(calls.at(-1)).toEqual({ method: 'dialog.alert', params: { message: 'Imported 1 story: 1 chapter, 1 scene, 3 words.' } });
  });

  it("shows the core's reason when the file is refused", async () => {
    answers = {
      'dialog.open': () => Promise.resolve('/picked/locked.docx'),
      'library.importManuscript': () => Promise.reject(new Error('This document is password-protected.')),
    };
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    act(() => button().click());
    await settle();
    await settle();
    expect(calls.at(-1)).toEqual({ method: 'dialog.alert', params: { message: 'Import failed: This document is password-protected.' } });
    expect(button().disabled).toBe(false);
    expect(opened).toEqual([]);
  });

  it('does nothing more when the dialog is cancelled', async () => {
    answers = { 'dialog.open': () => Promise.resolve(null) };
    act(() => button().click());
    await settle();
    expect(calls.map((c) => c.method)).toEqual(['dialog.open']);
    expect(button().textContent).toBe('Import…');
    expect(opened).toEqual([]);
  });
});
