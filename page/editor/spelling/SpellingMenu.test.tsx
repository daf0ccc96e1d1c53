// The context menu over a misspelt word and the calls its entries make.
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installTransport, resetBridgeForTests } from '@/lib/bridge';
import { initialSettings, libraryMirror, settingsMirror } from '@/lib/stores';
import { clearIgnoredWords, ignoredWords } from './ignored-words';
import { SpellingMenu } from './SpellingMenu';
import { useSpelling } from './use-spelling';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let calls: { method: string; params: Record<string, unknown> }[];
let deliver: (text: string) => void;
let root: Root;
let host: HTMLDivElement;

const settle = () => act(async () => {
  for (let i = 0; i < 20; i++) await Promise.resolve();
});
const called = (method: string) => calls.filter((c) => c.method === method).map((c) => c.params);
const menu = () => document.querySelector('[data-testid="spelling-menu"]');
const entries = () => [...document.querySelectorAll<HTMLButtonElement>('[data-testid="spelling-menu"] [role="menuitem"]')];
const entry = (label: string) => entries().find((b) => b.textContent === label)!;
const openMenu = (word: string, suggestions: string[]) =>
  act(() => deliver(JSON.stringify({ topic: 'spelling.menu', payload: { x: 40, y: 60, word, suggestions } })));

function Harness({ storyId }: { storyId: string | null }) {
  useSpelling(storyId, '');
  return <SpellingMenu />;
}

beforeEach(() => {
  calls = [];
  clearIgnoredWords();
  installTransport({
    send: (raw) => {
      const message = JSON.parse(raw);
      calls.push({ method: message.method, params: message.params });
      queueMicrotask(() => deliver(JSON.stringify({ id: message.id, result: null })));
    },
    onMessage: (handler) => (deliver = handler),
  });
  libraryMirror.apply({ set: { activeStoryId: null } });
  settingsMirror.apply({ set: { ...initialSettings, loaded: true, personal_dictionary: ['Aldric'] } });
  host = document.createElement('div');
  document.body.append(host);
  root = createRoot(host);
  act(() => root.render(<Harness storyId="S" />));
});

afterEach(async () => {
  act(() => root.unmount());
  await settle();
  host.remove();
  resetBridgeForTests();
});

describe('the spelling menu', () => {
  it('lists the suggestions, then Add to dictionary and Ignore, only once the host asks', () => {
    expect(menu()).toBeNull();
    openMenu('harbur', ['harbour', 'harbor']);
    expect(entries().map((b) => b.textContent)).toEqual(['harbour', 'harbor', 'Add to dictionary', 'Ignore']);
    expect(document.querySelector('[role="menu"] [role="separator"]')).not.toBeNull();
    expect(menu()!.getAttribute('data-word')).toBe('harbur');
  });

  it('replaces the word with a suggestion through the host, and closes', async () => {
    openMenu('harbur', ['harbour']);
    act(() => entry('harbour').click());
    await settle();
    expect(called('spelling.replace')).toEqual([{ word: 'harbour' }]);
    expect(menu()).toBeNull();
  });

  it('adds the word to the personal dictionary after the words already there', async () => {
    openMenu('Velnor', []);
    expect(entry('No suggestions').disabled).toBe(true);
    act(() => entry('Add to dictionary').click());
    await settle();
    expect(called('settings.update')).toEqual([{ settings: { personal_dictionary: ['Aldric', 'Velnor'] } }]);
    expect(menu()).toBeNull();
  });

  it('ignores the word for the session: nothing stored, and the checker told at once', async () => {
    await settle();
    const before = called('spelling.apply').length;
    openMenu('Zorblat', []);
    act(() => entry('Ignore').click());
    await settle();
    expect(ignoredWords()).toEqual(['Zorblat']);
    expect(called('settings.update')).toEqual([]);
    expect(called('spelling.apply').slice(before)).toEqual([{ storyId: 'S', ignored: ['Zorblat'] }]);
  });

  it('closes on Escape without a call', async () => {
    openMenu('harbur', ['harbour']);
    act(() => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })));
    await settle();
    expect(menu()).toBeNull();
    expect(called('spelling.replace')).toEqual([]);
  });
});

describe('applying the spelling choices', () => {
  it('applies for the open story once the preferences are loaded, and again when they change', async () => {
    await settle();
    expect(called('spelling.apply')).toEqual([{ storyId: 'S', ignored: [] }]);
    act(() => settingsMirror.apply({ set: { spellcheck_languages: ['de-DE'] } }));
    await settle();
    expect(called('spelling.apply')).toHaveLength(2);
  });
});
