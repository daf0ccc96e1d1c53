// The settings panel's spelling group: what each control writes.
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installTransport, resetBridgeForTests } from '@/lib/bridge';
import type { AppSettings } from '@/lib/records';
import { SpellingSettings, dictionaryWordProblem } from './SpellingSettings';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let canAddWords = true;
let host: HTMLDivElement;
const save = vi.fn<(changes: Partial<AppSettings>) => void>();
const settle = () => act(async () => {
  for (let i = 0; i < 10; i++) await Promise.resolve();
});
const q = <T extends Element = HTMLElement>(selector: string) => host.querySelector<T>(selector)!;
const chip = (tag: string) => q<HTMLButtonElement>(`[data-testid="spelling-dictionaries"] button[data-value="${tag}"]`);
function typeInto(el: HTMLInputElement, value: string) {
  act(() => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(el, value);
    el.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

async function render(s: Partial<Pick<AppSettings, 'spellcheck_enabled' | 'spellcheck_languages' | 'personal_dictionary'>> = {}) {
  act(() =>
    root.render(
      <SpellingSettings
        s={{ spellcheck_enabled: true, spellcheck_languages: [], personal_dictionary: [], ...s }}
        save={save}
        fieldClass=""
      />,
    ),
  );
  await settle();
}

beforeEach(() => {
  save.mockReset();
  canAddWords = true;
  let deliver: (text: string) => void = () => {};
  installTransport({
    send: (raw) => {
      const message = JSON.parse(raw);
      const result = message.method === 'spelling.dictionaries' ? { languages: ['en-US', 'de-DE', 'en-GB'], canAddWords } : null;
      queueMicrotask(() => deliver(JSON.stringify({ id: message.id, result })));
    },
    onMessage: (handler) => (deliver = handler),
  });
  host = document.createElement('div');
  document.body.append(host);
  root = createRoot(host);
});

afterEach(() => {
  act(() => root.unmount());
  host.remove();
  resetBridgeForTests();
});

describe('the spelling group', () => {
  it('lists the shipped dictionaries by name and adds or removes one from the chosen list', async () => {
    await render({ spellcheck_languages: ['en-GB'] });
    const names = [...host.querySelectorAll('[data-testid="spelling-dictionaries"] button')].map((b) => b.textContent);
    expect(names).toEqual(['American English', 'British English', 'German (Germany)']);
    expect(chip('en-GB').getAttribute('aria-pressed')).toBe('true');
    expect(host.querySelector('[data-testid="dictionary-unavailable"]')).toBeNull();
    act(() => chip('de-DE').click());
    expect(save).toHaveBeenLastCalledWith({ spellcheck_languages: ['en-GB', 'de-DE'] });
    act(() => chip('en-GB').click());
    expect(save).toHaveBeenLastCalledWith({ spellcheck_languages: [] });
  });

  it('switches checking off, which disables the dictionaries', async () => {
    await render();
    act(() => q<HTMLInputElement>('[data-testid="spellcheck-enabled"]').click());
    expect(save).toHaveBeenLastCalledWith({ spellcheck_enabled: false });
    await render({ spellcheck_enabled: false });
    expect(chip('en-US').disabled).toBe(true);
  });

  it('adds a typed word with Enter and removes a word with its button', async () => {
    await render({ personal_dictionary: ['Aldric'] });
    const input = q<HTMLInputElement>('#setting-dictionary-word');
    typeInto(input, ' Velnor ');
    act(() => input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })));
    expect(save).toHaveBeenLastCalledWith({ personal_dictionary: ['Aldric', 'Velnor'] });
    act(() => q<HTMLButtonElement>('button[aria-label="Remove “Aldric”"]').click());
    expect(save).toHaveBeenLastCalledWith({ personal_dictionary: [] });
  });

  it('refuses what the dictionary cannot hold, saying why', async () => {
    await render({ personal_dictionary: ['Aldric'] });
    typeInto(q<HTMLInputElement>('#setting-dictionary-word'), 'two words');
    expect(q('#setting-dictionary-problem').textContent).toContain('without spaces');
    expect([...host.querySelectorAll('button')].find((b) => b.textContent === 'Add')!.disabled).toBe(true);
    const cases: Array<[string, string | null]> = [
      ['Velnor', null],
      ['and/or', 'One word, without spaces or “/”.'],
      ['Aldric', 'Already in the dictionary.'],
      ['ä'.repeat(33), 'That word is too long.'],
    ];
    for (const [word, problem] of cases) expect(dictionaryWordProblem(word, ['Aldric']), word).toBe(problem);
  });

  it('says so when the writer’s words cannot reach the checker', async () => {
    canAddWords = false;
    await render();
    expect(q('[data-testid="dictionary-unavailable"]').textContent).toContain('not installed');
  });
});
