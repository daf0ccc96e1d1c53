// The search dialog in a simulated page, and the shared table of search cases read the way the
// page reads text (its own lower-casing and UTF-16 offsets).
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installTransport, resetBridgeForTests } from '@/lib/bridge';
import type { StorePatch } from '@/lib/store-mirror';
import { emptyLibrary, libraryMirror } from '@/lib/stores';
import { SceneSearchDialog } from './SceneSearchDialog';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

interface Row {
  name: string;
  html: string;
  query: string;
  excerpt: string | null;
}
const table = JSON.parse(readFileSync(resolve(__dirname, '../../tests/data/scene_search.json'), 'utf8')) as { sceneSearch: Row[] };

describe('the shared table of search cases', () => {
  // The rule as the page's string functions give it; the core must agree on every row. Marks and
  // links vanish inside the text, other tags separate it; excerpts are cut between words.
  const INLINE = new Set(['a', 'abbr', 'b', 'code', 'em', 'i', 'mark', 's', 'small', 'span', 'strike', 'strong', 'sub', 'sup', 'u']);
  const plain = (html: string) => {
    const untagged = html.replace(/<\/?([a-z0-9]*)[^>]*>/gi, (_tag, name: string) => (INLINE.has(name.toLowerCase()) ? '' : ' '));
    const text = new DOMParser().parseFromString(`<textarea>${untagged}</textarea>`, 'text/html');
    return text.querySelector('textarea')!.value.replace(/\s+/g, ' ').trim();
  };
  const excerpt = (text: string, p: number, length: number) => {
    let from = Math.max(0, p - 60);
    let to = Math.min(text.length, p + length + 60);
    if (from > 0 && text[from - 1] !== ' ') {
      const space = text.indexOf(' ', from);
      if (space !== -1 && space < p) from = space;
    }
    if (to < text.length && text[to] !== ' ') {
      const space = text.lastIndexOf(' ', to);
      if (space !== -1 && space >= p + length) to = space;
    }
    while (from > 0 && from < to && text[from] === ' ') from++;
    while (to < text.length && to > from && text[to - 1] === ' ') to--;
    return (from > 0 ? '…' : '') + text.slice(from, to) + (to < text.length ? '…' : '');
  };
  it.each(table.sceneSearch.map((row) => [row.name, row] as const))('%s', (_name, row) => {
    const text = plain(row.html);
    const query = row.query.toLowerCase();
    const p = text.toLowerCase().indexOf(query);
    if (row.excerpt === null) return expect(p).toBe(-1);
    expect(excerpt(text, p, query.length)).toBe(row.excerpt);
  });
});

describe('the search dialog', () => {
  let calls: { method: string; params: { query: string } }[];
  let answer: (query: string) => unknown;
  let root: Root;
  let host: HTMLDivElement;
  const onClose = vi.fn();
  const onOpenScene = vi.fn();

  const settle = () => act(async () => {
    for (let i = 0; i < 20; i++) await Promise.resolve();
  });
  const input = () => host.querySelector<HTMLInputElement>('[data-testid="scene-search-query"]')!;
  async function type(value: string) {
    act(() => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(input(), value);
      input().dispatchEvent(new Event('input', { bubbles: true }));
    });
    await settle();
  }
  const listText = () => host.querySelector('[data-testid="scene-search-results"]')!.textContent;

  beforeEach(() => {
    calls = [];
    answer = () => [];
    let deliver: (text: string) => void = () => undefined;
    installTransport({
      send: (raw) => {
        const message = JSON.parse(raw);
        calls.push({ method: message.method, params: message.params });
        queueMicrotask(() => deliver(JSON.stringify({ id: message.id, result: answer(message.params.query) })));
      },
      onMessage: (handler) => (deliver = handler),
    });
    libraryMirror.apply({ reset: ['scenes', 'chapters'], set: { ...emptyLibrary, stories: undefined, parts: undefined, chapters: undefined, scenes: undefined } });
    host = document.createElement('div');
    document.body.append(host);
    root = createRoot(host);
    onClose.mockReset();
    onOpenScene.mockReset();
    act(() => root.render(<SceneSearchDialog onClose={onClose} onOpenScene={onOpenScene} />));
  });

  afterEach(() => {
    act(() => root.unmount());
    host.remove();
    resetBridgeForTests();
  });

  it('asks for two characters before searching, and says when nothing is found', async () => {
    expect(listText()).toBe('Type at least 2 characters to search.');
    await type('h');
    expect(listText()).toBe('Type at least 2 characters to search.');
    expect(calls).toEqual([]);
    await type('ha');
    expect(calls).toEqual([{ method: 'search.scenes', params: { query: 'ha' } }]);
    expect(listText()).toBe('No results found.');
  });

  it('lists title, chapter and excerpt; a click opens the scene and closes', async () => {
    answer = () => [
      { sceneId: 'A', title: 'Arrival', chapterTitle: 'One', excerpt: '…the harbour…' },
      { sceneId: 'B', title: 'The Harbour', chapterTitle: '', excerpt: '' },
    ];
    await type('harbour');
    const rows = [...host.querySelectorAll<HTMLButtonElement>('[data-testid="scene-search-result"]')];
    expect(rows.map((r) => r.textContent)).toEqual(['ArrivalOne…the harbour…', 'The Harbour']);
    act(() => rows[1].click());
    expect(onOpenScene).toHaveBeenCalledWith('B');
    expect(onClose).toHaveBeenCalled();
  });

  it('searches again when the scenes in memory change, and closes on Escape', async () => {
    await type('tide');
    act(() => libraryMirror.apply({ upsert: { scenes: [{ id: 'A', story_id: 'S', content: '<p>tide</p>' }] } } as unknown as StorePatch));
    await settle();
    expect(calls.map((c) => c.params.query)).toEqual(['tide', 'tide']);
    act(() => input().dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('has the focus in its field at once, and closes on Escape wherever the focus is', () => {
    expect(document.activeElement).toBe(input());
    input().blur();
    act(() => document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })));
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
