import { Editor } from '@tiptap/core';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { EditorStore } from './editor-store';
import { editorExtensions } from './extensions';
import { SceneController, type EditorBackend, type OpenScene, type Timers } from './scene-controller';
import { RETRY_DELAY_MS, SceneSaves } from './scene-saves';

// Timers that run only when the test moves time on.
class ManualTimers implements Timers {
  now = 0;
  private next = 1;
  private readonly due = new Map<number, { at: number; run: () => void }>();
  set(run: () => void, ms: number) {
    const id = this.next++;
    this.due.set(id, { at: this.now + ms, run });
    return id;
  }
  clear(handle: unknown) {
    this.due.delete(handle as number);
  }
  advance(ms: number) {
    this.now += ms;
    for (const [id, timer] of [...this.due]) {
      if (timer.at <= this.now) {
        this.due.delete(id);
        timer.run();
      }
    }
  }
  get pending() {
    return this.due.size;
  }
}

interface Deferred {
  resolve(): void;
  reject(message: string): void;
}

// A core that records every call; saves wait until the test settles them, in order, as the one
// core worker runs them. `stored` is what the database holds.
class FakeBackend implements EditorBackend {
  calls: unknown[][] = [];
  saves: { args: [string, string, number]; settle: Deferred; settled?: boolean }[] = [];
  stored: Record<string, string> = {};
  autoSettle = true;
  failNext = false;
  private sessions = 0;
  viewOpened() {
    this.calls.push(['viewOpened']);
    return Promise.resolve();
  }
  saveScene(sceneId: string, content: string, wordCount: number) {
    this.calls.push(['saveScene', sceneId, content, wordCount]);
    return new Promise<void>((resolve, reject) => {
      const entry: (typeof this.saves)[number] = {
        args: [sceneId, content, wordCount],
        settle: {
          resolve: () => {
            entry.settled = true;
            this.stored[sceneId] = content;
            resolve();
          },
          reject: (m: string) => {
            entry.settled = true;
            reject(new Error(m));
          },
        },
      };
      const settle = entry.settle;
      this.saves.push(entry);
      if (this.failNext) {
        this.failNext = false;
        settle.reject('disk I/O error');
      } else if (this.autoSettle) settle.resolve();
    });
  }
  openSession(sceneId: string, storyId: string, baseline: number) {
    this.calls.push(['openSession', sceneId, storyId, baseline]);
    return Promise.resolve(`session-${++this.sessions}`);
  }
  closeSession(sessionId: string, wordCount: number) {
    this.calls.push(['closeSession', sessionId, wordCount]);
    return Promise.resolve();
  }
  /** Settles the oldest save still running. */
  settleNext(ok: boolean) {
    const next = this.saves.find((s) => !s.settled);
    if (!next) throw new Error('no save is running');
    if (ok) next.settle.resolve();
    else next.settle.reject('database is locked');
  }
  named(name: string) {
    return this.calls.filter((c) => c[0] === name).map((c) => c.slice(1));
  }
}

const flush = () => new Promise((r) => setTimeout(r, 0));

const sceneA: OpenScene = { id: 'A', storyId: 'S', content: '<p>Alpha text</p>' };
const sceneB: OpenScene = { id: 'B', storyId: 'S', content: '<p>Bravo has four words</p>' };

describe('SceneController', () => {
  let editor: Editor;
  let store: EditorStore;
  let backend: FakeBackend;
  let timers: ManualTimers;
  let controller: SceneController;
  let saves: SceneSaves;

  const type = (text: string) => editor.commands.insertContent(text);
  const html = () => editor.getHTML();

  beforeEach(() => {
    editor = new Editor({ extensions: editorExtensions() });
    store = new EditorStore();
    backend = new FakeBackend();
    timers = new ManualTimers();
    saves = new SceneSaves((id, content, words) => backend.saveScene(id, content, words), timers);
    controller = new SceneController(editor, { store, backend, timers, autoSaveInterval: () => 800, saves });
    editor.on('update', () => controller.documentChanged());
  });
  afterEach(() => editor.destroy());

  it('starts the snapshot clock when the view opens', () => {
    expect(backend.calls[0]).toEqual(['viewOpened']);
  });

  it('loads a scene without raising a change, with a fresh undo history and its count', () => {
    controller.show(sceneA);
    expect(html()).toBe('<p>Alpha text</p>');
    expect(store.getState()).toMatchObject({ isDirty: false, wordCount: 2 });
    expect(store.content).toBe('<p>Alpha text</p>');
    expect(editor.can().undo()).toBe(false);
    expect(timers.pending).toBe(0);

    type(' more');
    controller.show(sceneB);
    expect(editor.can().undo()).toBe(false);
    expect(html()).toBe('<p>Bravo has four words</p>');
  });

  it('loads an empty scene as one empty paragraph with no words', () => {
    controller.show({ id: 'E', storyId: 'S', content: '' });
    expect(html()).toBe('<p></p>');
    expect(store.getState().wordCount).toBe(0);
  });

  it('saves once, the autosave delay after the last change', async () => {
    controller.show(sceneA);
    editor.commands.focus('end');
    type(' one');
    expect(store.getState()).toMatchObject({ isDirty: true, wordCount: 3 });
    timers.advance(500);
    type(' two');
    timers.advance(799);
    expect(backend.named('saveScene')).toEqual([]);
    timers.advance(1);
    expect(backend.named('saveScene')).toEqual([['A', '<p>Alpha text one two</p>', 4]]);
    await flush();
    expect(store.getState()).toMatchObject({ isDirty: false, isSaving: false });
  });

  it('shows Saving while a save runs and clears it whatever happened', async () => {
    backend.autoSettle = false;
    controller.show(sceneA);
    type('x');
    timers.advance(800);
    expect(store.getState().isSaving).toBe(true);
    backend.saves[0].settle.reject('disk I/O error');
    await flush();
    expect(store.getState()).toMatchObject({ isSaving: false, isDirty: true });
  });

  it('keeps what was typed during a save unsaved, and saves the whole text next', async () => {
    backend.autoSettle = false;
    controller.show(sceneA);
    editor.commands.focus('end');
    type(' first');
    timers.advance(800);
    type(' second');
    backend.saves[0].settle.resolve();
    await flush();
    expect(store.getState().isDirty).toBe(true);
    expect(html()).toBe('<p>Alpha text first second</p>');
    timers.advance(800);
    expect(backend.saves[1].args).toEqual(['A', '<p>Alpha text first second</p>', 4]);
    backend.saves[1].settle.resolve();
    await flush();
    expect(store.getState().isDirty).toBe(false);
  });

  it('after a failed save, the next change saves the whole text again', async () => {
    controller.show(sceneA);
    editor.commands.focus('end');
    backend.failNext = true;
    type(' lost');
    timers.advance(800);
    await flush();
    expect(store.getState().isDirty).toBe(true);
    type('?');
    timers.advance(800);
    expect(backend.named('saveScene')[1]).toEqual(['A', '<p>Alpha text lost?</p>', 3]);
  });

  it("saves a change to its own scene at once when another scene opens, and leaves the other's text alone", async () => {
    controller.show(sceneA);
    editor.commands.focus('end');
    type(' edited');
    timers.advance(300);
    controller.show(sceneB);
    expect(backend.named('saveScene')).toEqual([['A', '<p>Alpha text edited</p>', 3]]);
    timers.advance(5000);
    await flush();
    expect(backend.named('saveScene')).toHaveLength(1);
    expect(html()).toBe(sceneB.content);
    expect(store.getState()).toMatchObject({ isDirty: false, wordCount: 4 });
  });

  it('does not load its own save back, but loads a change from outside when nothing is unsaved', async () => {
    controller.show(sceneA);
    editor.commands.focus('end');
    type(' mine');
    timers.advance(800);
    // The library's echo of the save arrives while the save is still running.
    controller.show({ ...sceneA, content: '<p>Alpha text mine</p>' });
    await flush();
    expect(editor.can().undo()).toBe(true);

    // A sync pull brings another device's text: loaded, with a fresh history.
    controller.show({ ...sceneA, content: '<p>From elsewhere</p>' });
    expect(html()).toBe('<p>From elsewhere</p>');
    expect(editor.can().undo()).toBe(false);
    expect(store.getState()).toMatchObject({ isDirty: false, wordCount: 2 });
  });

  it('keeps an unsaved change over a change from outside, and saves it', () => {
    controller.show(sceneA);
    type('Mine ');
    controller.show({ ...sceneA, content: '<p>Theirs</p>' });
    expect(html()).toBe('<p>Mine Alpha text</p>');
    timers.advance(800);
    expect(backend.named('saveScene')).toEqual([['A', '<p>Mine Alpha text</p>', 3]]);
  });

  it('opens a session with the loaded count and closes it with the count when the scene is left', async () => {
    controller.show(sceneB);
    await flush();
    editor.commands.focus('end');
    type(' and more');
    controller.show(sceneA);
    await flush();
    expect(backend.named('openSession')).toEqual([
      ['B', 'S', 4],
      ['A', 'S', 2],
    ]);
    expect(backend.named('closeSession')).toEqual([['session-1', 6]]);
  });

  it('opens no session for a scene whose story is unknown', async () => {
    controller.show({ ...sceneA, storyId: null });
    await controller.close();
    expect(backend.named('openSession')).toEqual([]);
    expect(backend.named('closeSession')).toEqual([]);
  });

  it('starts a new session when the story of the open scene changes', async () => {
    controller.show(sceneA);
    controller.show({ ...sceneA, storyId: 'T' });
    await flush();
    expect(backend.named('openSession')).toEqual([
      ['A', 'S', 2],
      ['A', 'T', 2],
    ]);
    expect(backend.named('closeSession')).toEqual([['session-1', 2]]);
    expect(html()).toBe(sceneA.content);
  });

  it('saves and closes the session when the view closes, and then ignores everything', async () => {
    controller.show(sceneA);
    type('Last ');
    await controller.close();
    expect(backend.named('saveScene')).toEqual([['A', '<p>Last Alpha text</p>', 3]]);
    expect(backend.named('closeSession')).toEqual([['session-1', 3]]);
    controller.show(sceneB);
    expect(html()).toBe('<p>Last Alpha text</p>');
  });

  it('saves and closes the session before the window closes', async () => {
    controller.show(sceneA);
    type('Final ');
    await controller.beforeWindowClose();
    expect(backend.named('saveScene')).toEqual([['A', '<p>Final Alpha text</p>', 3]]);
    expect(backend.named('closeSession')).toEqual([['session-1', 3]]);
  });

  it('does not drop a change whose save failed after its scene was left', async () => {
    controller.show(sceneA);
    type('Unsaved ');
    backend.failNext = true;
    controller.show(sceneB);
    await flush();
    expect(saves.unconfirmed('A')?.content).toBe('<p>Unsaved Alpha text</p>');

    // Opening it again shows the change, unsaved, and saves it after the delay.
    controller.show(sceneA);
    expect(html()).toBe('<p>Unsaved Alpha text</p>');
    expect(store.getState().isDirty).toBe(true);
    timers.advance(800);
    expect(backend.named('saveScene').at(-1)).toEqual(['A', '<p>Unsaved Alpha text</p>', 3]);
  });

  it('tries a failed change of a scene left behind again with the next save', async () => {
    controller.show(sceneA);
    type('Unsaved ');
    backend.failNext = true;
    controller.show(sceneB);
    await flush();
    type('B ');
    timers.advance(800);
    expect(backend.named('saveScene').slice(1)).toEqual([
      ['A', '<p>Unsaved Alpha text</p>', 3],
      ['B', '<p>B Bravo has four words</p>', 5],
    ]);
    await flush();
    expect(saves.pending()).toEqual([]);
  });

  it('restores an earlier version as one undoable step, saved after the delay', () => {
    controller.show(sceneA);
    controller.restore('<p>An <b>older</b> draft here</p>');
    expect(html()).toBe('<p>An <strong>older</strong> draft here</p>');
    expect(store.getState()).toMatchObject({ isDirty: true, wordCount: 4 });
    timers.advance(800);
    expect(backend.named('saveScene')).toEqual([['A', '<p>An <strong>older</strong> draft here</p>', 4]]);
    editor.commands.undo();
    expect(html()).toBe('<p>Alpha text</p>');
  });

  it('reads the autosave delay at every change', () => {
    let delay = 800;
    controller = new SceneController(editor, { store, backend, timers, autoSaveInterval: () => delay, saves });
    editor.on('update', () => controller.documentChanged());
    controller.show(sceneA);
    delay = 2000;
    type('x');
    timers.advance(1999);
    expect(backend.named('saveScene')).toEqual([]);
    timers.advance(1);
    expect(backend.named('saveScene')).toHaveLength(1);
  });
});

// Sequences of the writer's steps and the core's answers, each ending with what the database
// holds and what the editor shows. Saves settle in the order they started, as the core runs them.
type Step =
  | ['open', 'A' | 'B']
  | ['type', string]
  | ['autosave']
  | ['settle', 'ok' | 'fail']
  | ['closeView']
  | ['newView']
  | ['retryDelay']
  | ['adopt', string];

interface Sequence {
  name: string;
  steps: Step[];
  stored: Record<string, string>;
  editor?: string;
  dirty?: boolean;
  saving?: boolean;
}

const sequences: Sequence[] = [
  {
    name: 'an older failed save never overwrites newer text saved after it',
    steps: [['open', 'A'], ['type', ' one'], ['autosave'], ['type', ' two'], ['open', 'B'],
      ['settle', 'fail'], ['settle', 'ok'], ['type', ' more'], ['autosave'], ['settle', 'ok'], ['retryDelay']],
    stored: { A: '<p>Alpha text one two</p>', B: '<p>Bravo has four words more</p>' },
  },
  {
    name: 'a new view opened during a slow save shows the newest text, unsaved, and keeps it',
    steps: [['open', 'A'], ['type', ' one'], ['closeView'], ['newView'], ['open', 'A']],
    stored: {},
    editor: '<p>Alpha text one</p>',
    dirty: true,
    saving: true,
  },
  {
    name: 'typing in a new view opened during a slow save stores the newest text plus the typing',
    steps: [['open', 'A'], ['type', ' one'], ['closeView'], ['newView'], ['open', 'A'], ['type', ' two'],
      ['settle', 'ok'], ['autosave'], ['settle', 'ok']],
    stored: { A: '<p>Alpha text one two</p>' },
    editor: '<p>Alpha text one two</p>',
    dirty: false,
  },
  {
    name: 'the slow save confirming what a new view shows marks it saved',
    steps: [['open', 'A'], ['type', ' one'], ['closeView'], ['newView'], ['open', 'A'], ['settle', 'ok'], ['retryDelay']],
    stored: { A: '<p>Alpha text one</p>' },
    editor: '<p>Alpha text one</p>',
    dirty: false,
    saving: false,
  },
  {
    name: 'a new view opened after a failed save shows the text, unsaved, and saves it',
    steps: [['open', 'A'], ['type', ' one'], ['closeView'], ['settle', 'fail'], ['newView'], ['open', 'A'],
      ['autosave'], ['settle', 'ok']],
    stored: { A: '<p>Alpha text one</p>' },
    editor: '<p>Alpha text one</p>',
    dirty: false,
  },
  {
    name: 'a failed save is tried again with no editor view open',
    steps: [['open', 'A'], ['type', ' one'], ['closeView'], ['settle', 'fail'], ['retryDelay'], ['settle', 'ok']],
    stored: { A: '<p>Alpha text one</p>' },
  },
  {
    name: 'a failed save of the open scene is tried again without more typing',
    steps: [['open', 'A'], ['type', ' one'], ['autosave'], ['settle', 'fail'], ['retryDelay'], ['settle', 'ok']],
    stored: { A: '<p>Alpha text one</p>' },
    editor: '<p>Alpha text one</p>',
    dirty: false,
  },
  {
    name: 'a retry failing again is tried again, with only the newest text',
    steps: [['open', 'A'], ['type', ' one'], ['autosave'], ['settle', 'fail'], ['type', ' two'], ['autosave'],
      ['settle', 'fail'], ['retryDelay'], ['settle', 'fail'], ['retryDelay'], ['settle', 'ok']],
    stored: { A: '<p>Alpha text one two</p>' },
    editor: '<p>Alpha text one two</p>',
    dirty: false,
  },
  {
    name: 'text put back from the last run goes into the open scene, unsaved, and is saved',
    steps: [['open', 'A'], ['adopt', '<p>Recovered words</p>']],
    stored: {},
    editor: '<p>Recovered words</p>',
    dirty: true,
  },
];

describe('SceneController sequences', () => {
  it.each(sequences)('$name', async ({ steps, stored, editor: shown, dirty, saving }) => {
    const backend = new FakeBackend();
    backend.autoSettle = false;
    const timers = new ManualTimers();
    const store = new EditorStore();
    const saves = new SceneSaves((id, content, words) => backend.saveScene(id, content, words), timers);
    const scenes = { A: sceneA, B: sceneB };
    const editors: Editor[] = [];
    let editor!: Editor;
    let controller!: SceneController;
    const newView = () => {
      editor = new Editor({ extensions: editorExtensions() });
      editors.push(editor);
      const made = new SceneController(editor, { store, backend, timers, autoSaveInterval: () => 800, saves });
      editor.on('update', () => made.documentChanged());
      controller = made;
    };
    newView();
    try {
      for (const step of steps) {
        switch (step[0]) {
          case 'open':
            // The library mirror still holds the text from before any save.
            controller.show(scenes[step[1]]);
            editor.commands.focus('end');
            break;
          case 'type':
            editor.commands.insertContent(step[1]);
            break;
          case 'autosave':
            timers.advance(800);
            break;
          case 'settle':
            backend.settleNext(step[1] === 'ok');
            break;
          case 'closeView':
            void controller.close();
            break;
          case 'newView':
            newView();
            break;
          case 'retryDelay':
            timers.advance(RETRY_DELAY_MS);
            break;
          case 'adopt':
            void saves.adopt('A', { content: step[1], wordCount: 2 });
            break;
        }
        await flush();
      }
      expect(backend.stored).toEqual(stored);
      if (shown !== undefined) expect(editor.getHTML()).toBe(shown);
      if (dirty !== undefined) expect(store.getState().isDirty).toBe(dirty);
      if (saving !== undefined) expect(store.getState().isSaving).toBe(saving);
    } finally {
      for (const e of editors) e.destroy();
    }
  });
});
