import { describe, expect, it, vi } from 'vitest';
import { EditorStore } from './editor-store';

describe('EditorStore', () => {
  it('marks the text unsaved when it is set, and clean when a scene is loaded', () => {
    const store = new EditorStore();
    store.setContent('<p>a</p>');
    expect(store.getState().isDirty).toBe(true);
    expect(store.content).toBe('<p>a</p>');
    store.loadContent('<p>b c</p>', 2);
    expect(store.getState()).toMatchObject({ isDirty: false, wordCount: 2 });
    expect(store.content).toBe('<p>b c</p>');
  });

  it('builds lazily supplied text once, when it is first read', () => {
    const store = new EditorStore();
    const produce = vi.fn(() => '<p>long</p>');
    store.setContent(produce);
    expect(produce).not.toHaveBeenCalled();
    expect(store.content).toBe('<p>long</p>');
    expect(store.content).toBe('<p>long</p>');
    expect(produce).toHaveBeenCalledTimes(1);
  });

  it('notifies readers of a change and stays quiet when nothing changed', () => {
    const store = new EditorStore();
    const listener = vi.fn();
    store.subscribe(listener);
    store.setIsSaving(false);
    expect(listener).not.toHaveBeenCalled();
    store.toggleFocusMode();
    store.toggleTypewriterMode();
    store.setWordCount(3);
    expect(listener).toHaveBeenCalledTimes(3);
    expect(store.getState()).toMatchObject({ isFocusMode: true, isTypewriterMode: true, wordCount: 3 });
  });
});
