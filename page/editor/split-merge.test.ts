import { Editor } from '@tiptap/core';
import { undo } from '@tiptap/pm/history';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { parseContent, serializeContent } from './content-format';
import { EditorStore } from './editor-store';
import { editorExtensions } from './extensions';
import { SceneController, type EditorBackend } from './scene-controller';
import { SceneSaves } from './scene-saves';
import { splitDocument, type RevisionBackend } from './split-merge';

const schemaEditor = new Editor({ extensions: editorExtensions() });

describe('splitDocument', () => {
  const doc = parseContent('<p>One two</p><h2>Storm</h2><p>Four</p>', schemaEditor.schema);
  // Positions: <p> opens at 0, "One two" 1–8, </p> 9; <h2> 9, "Storm" 10–15; <p> 17, "Four" 18–22.
  const cases: [string, number, string, string, string][] = [
    ['inside a paragraph', 4, '<p>One</p>', '<p> two</p><h2>Storm</h2><p>Four</p>', ''],
    ['at the start of a heading', 10, '<p>One two</p>', '<h2>Storm</h2><p>Four</p>', 'Storm'],
    ['at the end of a paragraph', 8, '<p>One two</p>', '<h2>Storm</h2><p>Four</p>', 'Storm'],
    ['inside a heading', 12, '<p>One two</p><h2>St</h2>', '<h2>orm</h2><p>Four</p>', 'orm'],
  ];
  it.each(cases)('cuts %s', (_name, pos, before, after, title) => {
    const parts = splitDocument(doc, pos);
    expect([serializeContent(parts.before), serializeContent(parts.after), parts.title]).toEqual([before, after, title]);
  });
});

class FakeRevisions implements RevisionBackend {
  calls: unknown[][] = [];
  splitScene(...args: [string, string, string, string]) {
    this.calls.push(['split', ...args]);
    return Promise.resolve({ newSceneId: 'N' });
  }
  undoSplit(...args: [string, string, string]) {
    this.calls.push(['undoSplit', ...args]);
    return Promise.resolve();
  }
  mergeWithNext(sceneId: string) {
    this.calls.push(['merge', sceneId]);
    return Promise.resolve({ mergedSceneId: 'B', content: '<p>Alpha text</p><p>Bravo</p>', wordCount: 3 });
  }
  undoMerge(...args: [string, string, string]) {
    this.calls.push(['undoMerge', ...args]);
    return Promise.resolve();
  }
}

const backend: EditorBackend = {
  viewOpened: () => Promise.resolve(),
  saveScene: () => Promise.resolve(),
  openSession: () => Promise.resolve('s'),
  closeSession: () => Promise.resolve(),
};

describe('split and merge in the editor', () => {
  let editor: Editor;
  let store: EditorStore;
  let revisions: FakeRevisions;
  let controller: SceneController;
  const undoTyping = () => undo(editor.state, editor.view.dispatch);

  beforeEach(() => {
    editor = new Editor({ extensions: editorExtensions() });
    store = new EditorStore();
    revisions = new FakeRevisions();
    const saves = new SceneSaves((id, content, words) => backend.saveScene(id, content, words));
    controller = new SceneController(editor, { store, backend, saves, revisions, autoSaveInterval: () => 800 });
    editor.on('update', () => controller.documentChanged());
    controller.show({ id: 'A', storyId: 'S', content: '<p>Alpha text</p>' });
  });
  afterEach(() => editor.destroy());

  it('splits at the caret, and Undo takes it back only after the typing since', async () => {
    editor.commands.setTextSelection(6);
    await controller.splitAtCaret();
    expect(revisions.calls).toEqual([['split', 'A', '<p>Alpha</p>', '<p> text</p>', '']]);
    expect(editor.getHTML()).toBe('<p>Alpha</p>');
    expect(editor.state.selection.from).toBe(6); // the writer goes on where the text now ends
    expect(store.getState().canUndoStep).toBe(true);

    editor.commands.insertContent('!');
    expect(controller.undoStep()).toBe(false);
    undoTyping();
    expect(controller.undoStep()).toBe(true);
    await expect.poll(() => editor.getHTML()).toBe('<p>Alpha text</p>');
    expect(revisions.calls[1]).toEqual(['undoSplit', 'A', 'N', '<p>Alpha text</p>']);
    expect(store.getState()).toMatchObject({ canUndoStep: false, isDirty: false, wordCount: 2 });
  });

  it('merges, and Undo gives the scene its own text back and revives the next', async () => {
    await controller.mergeWithNext();
    expect(editor.getHTML()).toBe('<p>Alpha text</p><p>Bravo</p>');
    expect(editor.state.selection.from).toBe(11); // at the join, the end of the scene's own text
    expect(controller.undoStep()).toBe(true);
    await expect.poll(() => revisions.calls.length).toBe(2);
    expect(revisions.calls[1]).toEqual(['undoMerge', 'A', 'B', '<p>Alpha text</p>']);
    await expect.poll(() => editor.getHTML()).toBe('<p>Alpha text</p>');
  });

  it('forgets the step once the writer leaves the scene', async () => {
    await controller.mergeWithNext();
    controller.show({ id: 'B', storyId: 'S', content: '<p>Other</p>' });
    controller.show({ id: 'A', storyId: 'S', content: '<p>Alpha text</p><p>Bravo</p>' });
    expect(controller.undoStep()).toBe(false);
    expect(store.getState().canUndoStep).toBe(false);
  });
});
