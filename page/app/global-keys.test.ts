import { afterEach, describe, expect, it, vi } from 'vitest';
import { handleGlobalKey, isTypingTarget, type GlobalKeyActions } from './global-keys';

function actions(storyOpen = true) {
  return {
    toggleFocusMode: vi.fn(),
    toggleTypewriterMode: vi.fn(),
    toggleSearch: vi.fn(() => storyOpen),
    toggleShortcuts: vi.fn(),
    toggleGoalForm: vi.fn(),
  } satisfies GlobalKeyActions;
}

function press(init: KeyboardEventInit, target: EventTarget = document.body) {
  const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
  Object.defineProperty(event, 'target', { value: target });
  return event;
}

afterEach(() => {
  document.body.innerHTML = '';
});

describe('typing targets', () => {
  it.each([
    ['<input type="text">', true],
    ['<input>', true],
    ['<input type="search">', true],
    ['<input type="number">', true],
    ['<textarea></textarea>', true],
    ['<div contenteditable="true"><p>text</p></div>', true],
    ['<input type="range">', false],
    ['<input type="checkbox">', false],
    ['<button>OK</button>', false],
    ['<div tabindex="0"></div>', false],
  ])('%s is typed into: %s', (html, typing) => {
    document.body.innerHTML = html;
    const el = document.body.firstElementChild as HTMLElement;
    const inner = el.querySelector('p') ?? el;
    expect(isTypingTarget(inner)).toBe(typing);
  });
});

describe('window keys', () => {
  it('F11 toggles focus mode and keeps the key from the engine', () => {
    const a = actions();
    const event = press({ key: 'F11' });
    handleGlobalKey(event, a);
    expect(a.toggleFocusMode).toHaveBeenCalledTimes(1);
    expect(event.defaultPrevented).toBe(true);
  });

  it.each([
    ['T', 'toggleTypewriterMode'],
    ['G', 'toggleGoalForm'],
  ] as const)('Ctrl+Shift+%s calls %s alone', (key, action) => {
    const a = actions();
    const event = press({ key, ctrlKey: true, shiftKey: true });
    handleGlobalKey(event, a);
    expect(a[action]).toHaveBeenCalledTimes(1);
    expect(a.toggleFocusMode).not.toHaveBeenCalled();
    expect(event.defaultPrevented).toBe(true);
  });

  it('Ctrl+Shift+F toggles the search panel only, never focus mode', () => {
    const a = actions(true);
    const event = press({ key: 'F', ctrlKey: true, shiftKey: true });
    handleGlobalKey(event, a);
    expect(a.toggleSearch).toHaveBeenCalledTimes(1);
    expect(a.toggleFocusMode).not.toHaveBeenCalled();
    expect(event.defaultPrevented).toBe(true);
  });

  it('Ctrl+Shift+F in the library leaves the key alone', () => {
    const a = actions(false);
    const event = press({ key: 'F', ctrlKey: true, shiftKey: true });
    handleGlobalKey(event, a);
    expect(event.defaultPrevented).toBe(false);
  });

  it('"?" outside a field toggles the shortcuts and lets the key through', () => {
    const a = actions();
    const event = press({ key: '?', shiftKey: true });
    handleGlobalKey(event, a);
    expect(a.toggleShortcuts).toHaveBeenCalledTimes(1);
    expect(event.defaultPrevented).toBe(false);
  });

  it.each([
    ['typed into a text field', { key: '?', shiftKey: true }, 'input'],
    ['typed into a text area', { key: '?', shiftKey: true }, 'textarea'],
    ['with Ctrl held', { key: '?', ctrlKey: true, shiftKey: true }, 'div'],
    ['with Meta held', { key: '?', metaKey: true, shiftKey: true }, 'div'],
  ])('"?" %s does nothing', (_name, init, tag) => {
    const a = actions();
    const target = document.createElement(tag);
    document.body.appendChild(target);
    handleGlobalKey(press(init, target), a);
    expect(a.toggleShortcuts).not.toHaveBeenCalled();
  });
});
