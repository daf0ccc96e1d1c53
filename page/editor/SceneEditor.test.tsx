// The editor view in a simulated page: what it shows for the open scene, the toolbar's buttons
// and states, the status row, focus mode, and the calls it makes to the core.
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installTransport, resetBridgeForTests } from '@/lib/bridge';
import { libraryMirror, settingsMirror, emptyLibrary, initialSettings } from '@/lib/stores';
import type { Chapter, Scene, Story } from '@/lib/records';
import { editorStore } from './editor-store';
import { SceneEditor } from './SceneEditor';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const stamps = { created_at: '2024-03-10T12:00:00.000Z', updated_at: '2024-03-10T12:00:00.000Z', deleted_at: null, sync_status: 'synced' as const, server_updated_at: null };

function makeStory(target: number | null = null): Story {
  return { id: 'S', title: 'Night Train', genre: null, status: 'drafting', synopsis: null, cover_image: null, target_words: target, tags: [], archived: false, language: '', ...stamps };
}
const chapter: Chapter = { id: 'C', story_id: 'S', part_id: null, title: 'One', status: null, notes: null, position: 0, word_count: 1234, ...stamps };
function makeScene(id: string, title: string, content: string, words: number): Scene {
  return { id, chapter_id: 'C', story_id: 'S', title, content, position: 0, pov_character_id: null, location_id: null, mood: null, timeline_date: null, notes: null, word_count: words, ...stamps };
}

const settle = () => act(async () => {
  for (let i = 0; i < 30; i++) await Promise.resolve();
});

let calls: { method: string; params: Record<string, unknown> }[];
let answers: Record<string, unknown>;
let failures: Record<string, string>;
let root: Root;
let host: HTMLDivElement;

function showLibrary(options: { sceneId?: string | null; scenes?: Scene[]; story?: Story } = {}) {
  const scenes = options.scenes ?? [makeScene('A', 'Arrival', '<p>The train was late.</p>', 4)];
  act(() =>
    libraryMirror.apply({
      reset: ['stories', 'chapters', 'scenes'],
      upsert: { stories: [options.story ?? makeStory()], chapters: [chapter], scenes },
      set: { activeStoryId: 'S', activeSceneId: options.sceneId === undefined ? 'A' : options.sceneId },
    }),
  );
}

function render() {
  act(() => root.render(<SceneEditor />));
}

const q = (selector: string) => host.querySelector(selector);
const text = (testId: string) => q(`[data-testid="${testId}"]`)?.textContent ?? null;
const button = (tooltip: string) => host.querySelector<HTMLButtonElement>(`button[title="${tooltip}"]`);

beforeEach(() => {
  calls = [];
  failures = {};
  answers = { 'stats.getWordsWrittenToday': 120, 'stats.getWritingStreak': 3, 'editor.openSession': 'session-1' };
  let deliver: (text: string) => void = () => undefined;
  installTransport({
    send: (raw) => {
      const message = JSON.parse(raw);
      calls.push({ method: message.method, params: message.params });
      const failure = failures[message.method];
      const reply = failure ? { id: message.id, error: { message: failure } } : { id: message.id, result: answers[message.method] ?? null };
      queueMicrotask(() => deliver(JSON.stringify(reply)));
    },
    onMessage: (handler) => (deliver = handler),
  });
  libraryMirror.apply({ ...{ reset: ['stories', 'parts', 'chapters', 'scenes'] }, set: { ...emptyLibrary, stories: undefined, parts: undefined, chapters: undefined, scenes: undefined } });
  settingsMirror.apply({ set: { ...initialSettings } });
  host = document.createElement('div');
  document.body.append(host);
  root = createRoot(host);
});

afterEach(async () => {
  act(() => root.unmount());
  await settle(); // the closing view's save and session calls are answered
  host.remove();
  if (editorStore.getState().isFocusMode) editorStore.toggleFocusMode();
  if (editorStore.getState().isTypewriterMode) editorStore.toggleTypewriterMode();
  resetBridgeForTests();
  vi.useRealTimers();
});


describe('the editor view', () => {
  it('shows only the two grey lines when no scene is open, and runs no session', async () => {
    showLibrary({ sceneId: null });
    render();
    await settle();
    expect(host.textContent).toContain('No scene selected');
    expect(host.textContent).toContain('Select a scene from the sidebar or create a new one.');
    expect(q('[data-testid="editor-toolbar"]')).toBeNull();
    expect(q('[data-testid="editor-status"]')).toBeNull();
    const methods = calls.map((c) => c.method);
    expect(methods).toContain('editor.viewOpened');
    expect(methods.filter((m) => m.startsWith('editor.') && m !== 'editor.viewOpened')).toEqual([]);
  });

  it('shows the scene title above its text, and no heading for an empty title', () => {
    showLibrary();
    render();
    expect(text('scene-title')).toBe('Arrival');
    expect(q('.ProseMirror')?.innerHTML).toContain('The train was late.');
    showLibrary({ scenes: [makeScene('A', '', '<p>x</p>', 1)] });
    expect(q('[data-testid="scene-title"]')).toBeNull();
  });

  it('opens a scene only once its text has arrived, and never saves an empty text over it', async () => {
    const { content: _omitted, ...withoutText } = makeScene('A', 'Arrival', '<p>The train was late.</p>', 4);
    showLibrary({ scenes: [withoutText] });
    render();
    await settle();
    expect(q('.ProseMirror')?.textContent ?? '').toBe('');
    expect(calls.some((c) => c.method === 'editor.openSession' || c.method === 'editor.saveScene')).toBe(false);
    showLibrary();
    await settle();
    expect(q('.ProseMirror')?.innerHTML).toContain('The train was late.');
    expect(calls.filter((c) => c.method === 'editor.saveScene')).toEqual([]);
  });

  it('lays out the toolbar buttons in order with their tooltips, Undo and Redo disabled after opening', () => {
    showLibrary();
    render();
    const tooltips = [...host.querySelectorAll('[data-testid="editor-toolbar"] button')].map((b) => b.getAttribute('title'));
    expect(tooltips).toEqual([
      'Undo (Ctrl+Z)',
      'Redo (Ctrl+Y)',
      'Find in scene (Ctrl+F)',
      'Heading 1',
      'Heading 2',
      'Heading 3',
      'Bold (Ctrl+B)',
      'Italic (Ctrl+I)',
      'Underline (Ctrl+U)',
      'Strikethrough',
      'Align left',
      'Align center',
      'Align right',
      'Justify',
      'Right to left (Ctrl+Shift+D)',
      'Bullet list',
      'Numbered list',
      'Block quote',
      'Horizontal rule',
      'Add comment (Ctrl+Alt+M)',
      'Split or merge scenes',
      'Version history',
      'Typewriter mode (Ctrl+Shift+T)',
      'Grammar checking on — click to turn off',
      'Start a goal session (Ctrl+Shift+G)',
      'Focus mode (F11)',
      'Hide scene details',
    ]);
    expect(button('Undo (Ctrl+Z)')!.disabled).toBe(true);
    expect(button('Redo (Ctrl+Y)')!.disabled).toBe(true);
    expect(button('Undo (Ctrl+Z)')!.className).toContain('disabled:opacity-30');
  });

  it('formats the selection from the toolbar and shows the state as active', () => {
    showLibrary();
    render();
    act(() => {
      button('Heading 2')!.click();
    });
    expect(q('.ProseMirror h2')?.textContent).toBe('The train was late.');
    expect(button('Heading 2')!.getAttribute('aria-pressed')).toBe('true');
    expect(button('Heading 1')!.getAttribute('aria-pressed')).toBeNull();
    expect(button('Undo (Ctrl+Z)')!.disabled).toBe(false);
    act(() => {
      button('Align center')!.click();
    });
    expect(q('.ProseMirror h2')?.getAttribute('style')).toBe('text-align: center;');
    expect(button('Align center')!.getAttribute('aria-pressed')).toBe('true');
    expect(button('Align left')!.getAttribute('aria-pressed')).toBeNull();
  });

  it("shows the newly opened scene's state on the toolbar after a switch", async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    showLibrary({ scenes: [makeScene('A', 'Arrival', '<p>The train was late.</p>', 4), makeScene('B', 'Boarding', '<p>Steam.</p>', 1)] });
    render();
    act(() => {
      button('Heading 1')!.click();
    });
    expect(button('Heading 1')!.getAttribute('aria-pressed')).toBe('true');
    expect(button('Undo (Ctrl+Z)')!.disabled).toBe(false);
    // Saved before the switch, as after a pause in typing.
    act(() => {
      vi.runOnlyPendingTimers();
    });
    await settle();
    expect(text('editor-save-state')).toBe('Saved');
    act(() => libraryMirror.apply({ set: { activeSceneId: 'B' } }));
    expect(q('.ProseMirror')?.textContent).toBe('Steam.');
    expect(button('Heading 1')!.getAttribute('aria-pressed')).toBeNull();
    expect(button('Undo (Ctrl+Z)')!.disabled).toBe(true);
    await settle();
    expect(button('Heading 1')!.getAttribute('aria-pressed')).toBeNull();
    expect(button('Undo (Ctrl+Z)')!.disabled).toBe(true);
  });

  it('shows the counts with digit grouping and Saved, then saves a change after the delay', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    showLibrary({ scenes: [makeScene('A', 'Arrival', '<p>one two three</p>', 3)] });
    render();
    await settle();
    expect(text('editor-word-count')).toBe('3 words');
    expect(text('editor-chapter-count')).toBe('Chapter: 1,234 words');
    expect(text('editor-save-state')).toBe('Saved');
    const sessionOpen = calls.find((c) => c.method === 'editor.openSession');
    expect(sessionOpen?.params).toEqual({ sceneId: 'A', storyId: 'S', baseline: 3 });

    const editorEl = q('.ProseMirror') as HTMLElement;
    expect(editorEl.getAttribute('spellcheck')).toBe('true');
    act(() => {
      button('Heading 1')!.click();
    });
    expect(text('editor-save-state')).toBeNull();
    act(() => {
      vi.advanceTimersByTime(799);
    });
    expect(calls.some((c) => c.method === 'editor.saveScene')).toBe(false);
    act(() => {
      vi.advanceTimersByTime(1);
    });
    const save = calls.find((c) => c.method === 'editor.saveScene');
    expect(save?.params).toEqual({ sceneId: 'A', content: '<h1>one two three</h1>', wordCount: 3 });
    expect(text('editor-save-state')).toBe('Saving…');
    await settle();
    expect(text('editor-save-state')).toBe('Saved');
  });

  it('shows a failed save as not saved with the core\'s reason, and Saved once a retry stores it', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    showLibrary({ scenes: [makeScene('A', 'Arrival', '<p>one two three</p>', 3)] });
    render();
    await settle();
    failures['editor.saveScene'] = 'database or disk is full';
    act(() => {
      button('Heading 1')!.click();
    });
    act(() => {
      vi.advanceTimersByTime(800);
    });
    await settle();
    expect(text('editor-save-state')).toBe('Not saved: database or disk is full');
    delete failures['editor.saveScene'];
    act(() => {
      vi.advanceTimersByTime(5000);
    });
    await settle();
    expect(text('editor-save-state')).toBe('Saved');
  });

  it("shows the streak, today's words against the goal, and no pace for other targets", async () => {
    showLibrary({ story: makeStory(49999) });
    render();
    await settle();
    expect(q('[data-testid="goal-streak"]')?.getAttribute('title')).toBe('3-day writing streak');
    expect(text('goal-streak')).toBe('3');
    expect(text('goal-daily')).toContain('120/500');
    expect(q('[data-testid="goal-pace"]')).toBeNull();
  });

  it('shows the pace marker for a story aimed at exactly 50,000 words', async () => {
    showLibrary({ story: makeStory(50000) });
    render();
    await settle();
    expect(text('goal-pace')).toMatch(/^NaNo 0% (✓|↓)$/);
  });

  it('covers the window in focus mode, without toolbar or goal, until Exit Focus', () => {
    showLibrary();
    render();
    act(() => button('Focus mode (F11)')!.click());
    const view = q('[data-testid="scene-editor"]')!;
    expect(view.className).toContain('fixed inset-x-0 top-0 bottom-[var(--velnor-banner-space,0px)]');
    expect(q('[data-testid="editor-toolbar"]')).toBeNull();
    expect(q('[data-testid="goal-indicator"]')).toBeNull();
    const exit = button('Exit focus mode (F11)')!;
    expect(exit.textContent).toBe('Exit Focus');
    act(() => exit.click());
    expect(editorStore.getState().isFocusMode).toBe(false);
    expect(q('[data-testid="editor-toolbar"]')).not.toBeNull();
  });

  it('adds half a window of space after the text in typewriter mode, and names the mode on its button', () => {
    showLibrary();
    render();
    expect(q('[data-testid="typewriter-space"]')).toBeNull();
    act(() => button('Typewriter mode (Ctrl+Shift+T)')!.click());
    expect(q('[data-testid="typewriter-space"]')).not.toBeNull();
    const on = button('Typewriter mode on — click to disable')!;
    expect(on.getAttribute('aria-pressed')).toBe('true');
  });

  it('follows the preferences for font, size, spacing and width at once', () => {
    showLibrary();
    render();
    act(() => settingsMirror.apply({ set: { editor_font: 'mono', editor_font_size: 20, editor_line_spacing: 2, editor_width: 'narrow' } }));
    const view = q('[data-testid="scene-editor"]') as HTMLElement;
    expect(view.style.getPropertyValue('--editor-font')).toBe("'JetBrains Mono', 'Courier New', monospace");
    expect(view.style.getPropertyValue('--editor-size')).toBe('20px');
    expect(view.style.getPropertyValue('--editor-leading')).toBe('2');
    expect((q('[data-testid="scene-title"]')!.parentElement as HTMLElement).style.maxWidth).toBe('576px');
  });

  it('saves and ends the session when the view closes', async () => {
    showLibrary();
    render();
    await settle();
    act(() => button('Heading 1')!.click());
    act(() => root.unmount());
    await settle();
    const methods = calls.map((c) => c.method);
    expect(methods).toContain('editor.saveScene');
    expect(methods.at(-1)).toBe('editor.closeSession');
    root = createRoot(host);
  });
});
