// The tools the editor view hosts, in a simulated page: the find panel with its keys, the version
// history and the scene details panel, and what each sends to the core.
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installCloseHandler } from '@/app/closing';
import { installTransport, resetBridgeForTests } from '@/lib/bridge';
import type { StorePatch } from '@/lib/store-mirror';
import { bibleMirror, emptyLibrary, initialSettings, libraryMirror, settingsMirror } from '@/lib/stores';
import type { Scene } from '@/lib/records';
import { editorStore } from './editor-store';
import { getActiveSceneEditor } from './active-editor';
import { RESTORE_QUESTION } from './history';
import { SceneEditor } from './SceneEditor';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const stamps = { created_at: '2024-03-10T12:00:00.000Z', updated_at: '2024-03-10T12:00:00.000Z', deleted_at: null, sync_status: 'synced' as const, server_updated_at: null };
const scene = (id: string, content: string, extra: Partial<Scene> = {}): Scene => ({
  id, chapter_id: 'C', story_id: 'S', title: id, content, position: 0, pov_character_id: null, location_id: null,
  mood: null, timeline_date: null, notes: null, word_count: 0, ...stamps, ...extra,
});

let calls: { method: string; params: Record<string, unknown> }[];
let answers: Record<string, unknown>;
let deliver: (text: string) => void;
let root: Root;
let host: HTMLDivElement;
// The page's engine scrolls; the simulated one only records where it was asked to.
const scrolled = vi.fn();
Element.prototype.scrollIntoView = function (this: Element, options?: ScrollIntoViewOptions | boolean) {
  scrolled(this.textContent, options);
};

const settle = () => act(async () => {
  for (let i = 0; i < 30; i++) await Promise.resolve();
});
const q = <T extends Element = HTMLElement>(selector: string) => document.querySelector<T>(selector);
const byTitle = (title: string) => q<HTMLButtonElement>(`button[title="${title}"]`)!;
const byText = (label: string) => [...document.querySelectorAll('button')].find((b) => b.textContent === label)!;
const click = (el: HTMLElement) => act(() => el.click());
const called = (method: string) => calls.filter((c) => c.method === method).map((c) => c.params);
function key(init: KeyboardEventInit, target: EventTarget = window) {
  act(() => {
    target.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init }));
  });
}
function typeInto(el: HTMLInputElement | HTMLTextAreaElement, value: string) {
  const proto = el instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  act(() => {
    Object.getOwnPropertyDescriptor(proto, 'value')!.set!.call(el, value);
    el.dispatchEvent(new Event('input', { bubbles: true }));
  });
}
const editor = () => getActiveSceneEditor()!.editor;

function show(scenes: Scene[], activeSceneId = scenes[0].id) {
  act(() =>
    libraryMirror.apply({
      reset: ['stories', 'chapters', 'scenes'],
      upsert: { scenes },
      set: { activeStoryId: 'S', activeSceneId },
    }),
  );
}

beforeEach(() => {
  calls = [];
  answers = { 'editor.openSession': 'session-1' };
  installTransport({
    send: (raw) => {
      const message = JSON.parse(raw);
      calls.push({ method: message.method, params: message.params });
      queueMicrotask(() => deliver(JSON.stringify({ id: message.id, result: answers[message.method] ?? null })));
    },
    onMessage: (handler) => (deliver = handler),
  });
  libraryMirror.apply({ reset: ['stories', 'parts', 'chapters', 'scenes'], set: { ...emptyLibrary, stories: undefined, parts: undefined, chapters: undefined, scenes: undefined } });
  bibleMirror.apply({ reset: ['characters', 'locations', 'worldNotes'] });
  settingsMirror.apply({ set: { ...initialSettings } });
  host = document.createElement('div');
  document.body.append(host);
  root = createRoot(host);
});

afterEach(async () => {
  act(() => root.unmount());
  await settle();
  host.remove();
  if (editorStore.getState().isFocusMode) editorStore.toggleFocusMode();
  resetBridgeForTests();
});

function render(scenes: Scene[]) {
  show(scenes);
  act(() => root.render(<SceneEditor />));
}

describe('the find panel', () => {
  const query = () => q<HTMLInputElement>('[data-testid="find-query"]')!;
  const counter = () => q('[data-testid="find-counter"]')?.textContent ?? null;

  it('counts case-insensitively, steps with wrapping and selects the occurrence', () => {
    render([scene('A', '<p>The cat. Then the end.</p>')]);
    key({ key: 'f', ctrlKey: true });
    typeInto(query(), 'the');
    expect(counter()).toBe('1/3');
    key({ key: 'Enter' }, query());
    expect(counter()).toBe('2/3');
    const { from, to } = editor().state.selection;
    expect(editor().state.doc.textBetween(from, to)).toBe('The');
    expect(from).toBe(1 + 'The cat. '.length);
    expect(q<HTMLElement>('[data-testid="find-tint"]')?.dataset.text).toBe('The');
    expect(scrolled).toHaveBeenLastCalledWith('The cat. Then the end.', { behavior: 'smooth', block: 'center' });
    key({ key: 'Enter', shiftKey: true }, query());
    key({ key: 'Enter', shiftKey: true }, query());
    expect(counter()).toBe('3/3');
    expect(editor().state.selection.from).toBe(1 + 'The cat. Then '.length);
    click(byTitle('Next occurrence'));
    expect(counter()).toBe('1/3');
  });

  it('replaces in the run\'s formatting as one undo step and a change like typing', async () => {
    render([scene('A', '<p>a <strong>cat</strong> and a cat</p>')]);
    key({ key: 'h', ctrlKey: true }); // shows the replace row at the next opening
    click(byTitle('Find in scene (Ctrl+F)'));
    typeInto(query(), 'cat');
    typeInto(q<HTMLInputElement>('[data-testid="find-replacement"]')!, 'dog');
    click(byText('Replace'));
    expect(editor().getHTML()).toBe('<p>a <strong>dog</strong> and a cat</p>');
    expect(counter()).toBe('1/1');
    expect(editorStore.getState().isDirty).toBe(true);
    act(() => editor().commands.undo());
    expect(editor().getHTML()).toBe('<p>a <strong>cat</strong> and a cat</p>');
    click(byText('All'));
    expect(editor().getHTML()).toBe('<p>a <strong>dog</strong> and a dog</p>');
    expect(counter()).toBeNull();
  });

  it('closes with Escape, Ctrl+F and the cross, emptying the query', () => {
    render([scene('A', '<p>the end</p>')]);
    for (const close of [() => key({ key: 'Escape' }), () => key({ key: 'f', ctrlKey: true }), () => click(byTitle('Close'))]) {
      key({ key: 'f', ctrlKey: true });
      typeInto(query(), 'the');
      expect(counter()).toBe('1/1');
      close();
      expect(q('[data-testid="find-panel"]')).toBeNull();
      expect(q('[data-testid="find-tint"]')).toBeNull();
    }
    key({ key: 'f', ctrlKey: true });
    expect(query().value).toBe('');
    expect(q('[data-testid="find-replacement"]')).toBeNull();
  });
});

describe('the version history', () => {
  const words = (n: number) => Array.from({ length: n }, (_, i) => `w${i}`).join(' ');

  it('lists ages and counts, restores a confirmed version at once and saves it', async () => {
    const now = Date.now();
    answers['history.getSceneVersions'] = [
      { id: 'v1', scene_id: 'A', content: `<p>${words(300)}</p>`, word_count: 300, saved_at: new Date(now - 90_000).toISOString() },
      { id: 'v2', scene_id: 'A', content: '<p>old</p>', word_count: null, saved_at: new Date(now - 50 * 3600_000).toISOString() },
      // a kept one is shown by its name
      { id: 'v3', scene_id: 'A', content: '<p>other</p>', word_count: 1, saved_at: new Date(now - 60 * 3600_000).toISOString(), name: "Other device's version, 2 January 2027, 14:05" },
    ];
    answers['dialog.confirm'] = true;
    render([scene('A', `<p>${words(1000)}</p>`, { word_count: 1000 })]);
    expect(editorStore.getState().wordCount).toBe(1000);
    click(byTitle('Version history'));
    await settle();
    const rows = [...document.querySelectorAll('[data-testid="version-row"]')].map((r) => r.textContent);
    expect(rows).toEqual(['2 minutes ago300 words', '2 days ago0 words', "Other device's version, 2 January 2027, 14:051 words"]);
    expect(document.body.textContent).toContain('Select a version to preview.');
    click(document.querySelector<HTMLButtonElement>('[data-testid="version-row"]')!);
    expect(q('[data-testid="version-preview"]')?.textContent).toContain('w299');
    click(byText('Restore this version'));
    await settle();
    expect(called('dialog.confirm')).toEqual([{ message: RESTORE_QUESTION }]);
    expect(editorStore.getState()).toMatchObject({ wordCount: 300, isDirty: true });
    expect(q('[data-testid="version-history"]')).toBeNull();
    act(() => editor().commands.undo());
    expect(editor().state.doc.textContent).toContain('w999');
  });

  it('changes nothing when the confirmation is declined, and forgets the selection on another scene', async () => {
    answers['history.getSceneVersions'] = [{ id: 'v1', scene_id: 'A', content: '<p>old</p>', word_count: 1, saved_at: new Date().toISOString() }];
    answers['dialog.confirm'] = false;
    render([scene('A', '<p>new text</p>'), scene('B', '<p>b</p>')]);
    click(byTitle('Version history'));
    await settle();
    click(document.querySelector<HTMLButtonElement>('[data-testid="version-row"]')!);
    click(byText('Restore this version'));
    await settle();
    expect(editor().getHTML()).toBe('<p>new text</p>');
    key({ key: 'Escape' });
    click(byTitle('Version history'));
    await settle();
    expect(q('[data-testid="version-row"]')?.getAttribute('aria-pressed')).toBe('true');
    key({ key: 'Escape' });
    show([scene('A', '<p>new text</p>'), scene('B', '<p>b</p>')], 'B');
    click(byTitle('Version history'));
    await settle();
    expect(document.body.textContent).toContain('Select a version to preview.');
  });
});

describe('the scene details panel', () => {
  const field = (label: string) => {
    const l = [...document.querySelectorAll('label')].find((x) => x.textContent === label)!;
    return document.getElementById(l.htmlFor) as HTMLInputElement & HTMLSelectElement;
  };

  it('lists the story\'s people and places, saves choices at once and shows unknown ids as empty', () => {
    act(() =>
      bibleMirror.apply({
        upsert: {
          characters: [{ id: 'ch1', story_id: 'S', name: 'Mara' }, { id: 'ch9', story_id: 'T', name: 'Elsewhere' }],
          locations: [{ id: 'lo1', story_id: 'S', name: 'Harbour' }],
        },
      } as unknown as StorePatch),
    );
    render([scene('A', '<p>x</p>', { pov_character_id: 'gone', location_id: 'lo1' })]);
    expect([...field('POV Character').options].map((o) => o.text)).toEqual(['None', 'Mara', '']);
    expect(field('POV Character').selectedOptions[0].text).toBe('');
    expect(field('Location').value).toBe('lo1');
    act(() => {
      field('Location').value = '';
      field('Location').dispatchEvent(new Event('change', { bubbles: true }));
    });
    expect(called('library.updateScene')).toEqual([{ id: 'A', fields: { location_id: null } }]);
  });

  it('saves text on leaving the field, empty as nothing, and flushes typing when the window closes', async () => {
    render([scene('A', '<p>x</p>', { mood: 'tense' })]);
    expect(field('Mood / Tone').value).toBe('tense');
    typeInto(field('Mood / Tone'), '');
    act(() => field('Mood / Tone').dispatchEvent(new FocusEvent('focusout', { bubbles: true })));
    expect(called('library.updateScene')).toEqual([{ id: 'A', fields: { mood: null } }]);
    typeInto(field('Private Notes'), 'Remember the lighthouse');
    installCloseHandler();
    await act(async () => deliver(JSON.stringify({ topic: 'app', payload: { closeRequested: true } })));
    await settle();
    expect(called('library.updateScene')).toContainEqual({ id: 'A', fields: { notes: 'Remember the lighthouse' } });
    expect(calls.map((c) => c.method)).toContain('app.closeReady');
  });
});

describe('comments on the text', () => {
  const storedComments = () => {
    const updates = called('library.updateScene').filter((p) => (p.fields as { comments?: string }).comments !== undefined);
    return JSON.parse((updates[updates.length - 1].fields as { comments: string }).comments);
  };

  it('marks the selected words, stores the comment with its time, and resolving takes the mark away', async () => {
    render([scene('A', '<p>She left the <strong>door</strong> open.</p>')]);
    act(() => {
      editor().commands.setTextSelection({ from: 5, to: 18 });
    });
    click(byTitle('Add comment (Ctrl+Alt+M)'));
    expect(q('[data-testid="comment-draft"]')?.textContent).toContain('“left the door”');
    typeInto(q<HTMLTextAreaElement>('[data-testid="comment-draft"] textarea')!, 'Why does she?');
    click(byText('Comment'));
    await settle();
    const html = editor().getHTML();
    const id = /data-comment="(c[0-9a-z]+)"/.exec(html)?.[1];
    expect(id).toBeTruthy();
    expect(html).toBe(`<p>She <span data-comment="${id}">left the <strong>door</strong></span> open.</p>`);
    const [stored] = storedComments();
    expect(stored).toMatchObject({ id, text: 'Why does she?', resolved: false });
    expect(Date.now() - Date.parse(stored.created_at)).toBeLessThan(60_000);

    // The core's answer comes back as the scene's new field.
    act(() => libraryMirror.apply({ upsert: { scenes: [scene('A', html, { comments: JSON.stringify([stored]) })] } }));
    expect(q('[data-testid="comment-text"]')?.textContent).toBe('Why does she?');
    click(byText('Resolve'));
    await settle();
    expect(editor().getHTML()).toBe('<p>She left the <strong>door</strong> open.</p>');
    expect(storedComments()).toEqual([{ ...stored, resolved: true }]);
  });

  it('builds a second quick change on the first, before the core has answered', async () => {
    const at = '2027-01-02T10:00:00.000Z';
    const two = [
      { id: 'a', text: 'one', created_at: at, resolved: false },
      { id: 'b', text: 'two', created_at: at, resolved: false },
    ];
    render([scene('A', '<p><span data-comment="a">x</span> <span data-comment="b">y</span></p>', { comments: JSON.stringify(two) })]);
    const resolve = (id: string) => [...q(`[data-comment-id="${id}"]`)!.querySelectorAll('button')].find((b) => b.textContent === 'Resolve')!;
    click(resolve('a'));
    expect(q('[data-comment-id="a"]')).toBeNull();
    click(resolve('b'));
    await settle();
    expect(storedComments().map((c: { resolved: boolean }) => c.resolved)).toEqual([true, true]);
    expect(editor().getHTML()).toBe('<p>x y</p>');
  });

  it('starts nothing without selected words', () => {
    render([scene('A', '<p>text</p>')]);
    click(byTitle('Add comment (Ctrl+Alt+M)'));
    expect(q('[data-testid="comment-draft"]')).toBeNull();
  });
});

describe('named snapshots', () => {
  it('keeps the text as the editor holds it under the name given', async () => {
    answers['history.getSceneVersions'] = [];
    answers['history.takeSnapshot'] = { id: 'k1', scene_id: 'A', content: '<p>now</p>', word_count: 1, saved_at: new Date().toISOString(), name: 'Good' };
    render([scene('A', '<p>stored</p>')]);
    act(() => editor().commands.setContent('<p>typed not saved</p>'));
    click(byTitle('Version history'));
    await settle();
    click(byText('Take snapshot…'));
    typeInto(q<HTMLInputElement>('input[aria-label="Snapshot name"]')!, ' Good ');
    click(byText('Save'));
    await settle();
    expect(called('history.takeSnapshot')).toEqual([{ sceneId: 'A', name: 'Good', content: '<p>typed not saved</p>', wordCount: 3 }]);
    expect(called('history.getSceneVersions').length).toBe(2);
  });

  it('compares a version with the current text, words removed and added marked', async () => {
    answers['history.getSceneVersions'] = [{ id: 'k1', scene_id: 'A', content: '<p>The lamp had gone out.</p>', word_count: 5, saved_at: new Date().toISOString(), name: 'Draft' }];
    render([scene('A', '<p>The lamp was burning.</p>')]);
    click(byTitle('Version history'));
    await settle();
    click(q<HTMLButtonElement>('[data-testid="version-row"]')!);
    click(byText('Compare with current'));
    const marked = (side: string, tag: string) => [...document.querySelectorAll(`[data-testid="${side}"] ${tag}`)].map((e) => e.textContent);
    expect(marked('compare-version', 'del')).toEqual(['had gone out.']);
    expect(marked('compare-current', 'ins')).toEqual(['was burning.']);
    expect(q('[data-testid="compare-current"]')?.textContent).toContain('The lamp was burning.');
  });

  it('restores only once the core has kept the current text, and removes a named one', async () => {
    answers['history.getSceneVersions'] = [{ id: 'k1', scene_id: 'A', content: '<p>old</p>', word_count: 1, saved_at: new Date().toISOString(), name: 'Draft' }];
    answers['dialog.confirm'] = true;
    render([scene('A', '<p>new text</p>')]);
    click(byTitle('Version history'));
    await settle();
    click(q<HTMLButtonElement>('[data-testid="version-row"]')!);
    click(byText('Restore this version'));
    await settle();
    expect(called('history.restoreVersion')).toEqual([{ sceneId: 'A', versionId: 'k1', content: '<p>new text</p>', wordCount: 2 }]);
    expect(editor().getHTML()).toBe('<p>old</p>');

    click(byTitle('Version history'));
    await settle();
    click(byText('Remove'));
    await settle();
    expect(called('history.removeSnapshot')).toEqual([{ versionId: 'k1' }]);
  });
});
