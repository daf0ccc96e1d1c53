// What the editor view does with the open scene, apart from drawing it: loading a scene's text,
// autosave, writing sessions and restores. The view calls `show` with the open scene whenever it
// or its stored record changes, `close` when the view goes away; the editor reports each change
// of the document to `documentChanged`.
//
// Rules kept here:
// - One autosave timer, restarted by every change. A save always goes to the scene the change
//   was made in; `isDirty` is cleared only when the core confirmed the text the editor holds;
//   `isSaving` shows whether any save of the page runs.
// - An unsaved change is saved at once when another scene opens, the view closes or the window
//   closes. Saves go through the page's `SceneSaves`, which keeps each scene's newest unconfirmed
//   text and retries it whatever is shown; a scene that has such text opens with it, unsaved.
// - Stored text that changes from outside is loaded only when it differs from the editor's and
//   nothing is unsaved; the editor's own saves are therefore never loaded back.
// - Loading raises no change and starts a fresh undo history.
// - A split or merge (split-merge.ts) saves first, so the core's snapshot holds the text the
//   writer sees; Undo takes it back until the writer leaves the scene.
import type { Editor } from '@tiptap/core';
import type { Node as PMNode } from '@tiptap/pm/model';
import { closeHistory, undoDepth } from '@tiptap/pm/history';
import { EditorState, Selection } from '@tiptap/pm/state';
import { parseContent, serializeContent } from './content-format';
import { countWords } from './count-words';
import type { EditorStore } from './editor-store';
import { realTimers, type SaveEvent, type SceneSaves, type SceneText, type Timers } from './scene-saves';
import { reportFailure } from '@/ui';
import { splitDocument, undoesStep, type RevisionBackend, type StructuralStep } from './split-merge';

export type { Timers } from './scene-saves';

/** The open scene as the library knows it. */
export interface OpenScene {
  id: string;
  storyId: string | null;
  content: string;
}

/** The core's side of the editor; every call may fail with a message. */
export interface EditorBackend {
  viewOpened(): Promise<unknown>;
  saveScene(sceneId: string, content: string, wordCount: number): Promise<unknown>;
  openSession(sceneId: string, storyId: string, baseline: number): Promise<string>;
  closeSession(sessionId: string, wordCount: number): Promise<unknown>;
}

interface Session {
  sceneId: string;
  storyId: string;
  id: Promise<string | null>;
}

export interface SceneControllerOptions {
  store: EditorStore;
  backend: EditorBackend;
  /** The autosave delay in milliseconds, read at every change. */
  autoSaveInterval: () => number;
  timers?: Timers;
  /** Called after each change of the document (typewriter centring). */
  onChange?: () => void;
  /** Every save of the page, shared by all editor views and other screens. */
  saves: SceneSaves;
  /** Splitting and merging scenes; without it neither is offered. */
  revisions?: RevisionBackend;
}

export class SceneController {
  private scene: OpenScene | null = null;
  /** The stored text last seen for the open scene, to tell changes from outside. */
  private seenContent = '';
  /** Grows with every change of the document. */
  private revision = 0;
  /** Grows with every load; a save finishing after a load no longer concerns the editor. */
  private generation = 0;
  private timer: unknown = null;
  private session: Session | null = null;
  private readonly saves: SceneSaves;
  private readonly stopListening: () => void;
  private closed = false;
  private readonly store: EditorStore;
  private readonly backend: EditorBackend;
  private readonly timers: Timers;
  /** The split or merge Undo can still take back, while the writer stays in its scene. */
  private step: StructuralStep | null = null;
  /** A split, merge or its undo is with the core; the text stays read-only meanwhile. */
  private busy = false;

  constructor(
    private readonly editor: Editor,
    private readonly options: SceneControllerOptions,
  ) {
    this.store = options.store;
    this.backend = options.backend;
    this.timers = options.timers ?? realTimers;
    this.saves = options.saves;
    this.stopListening = this.saves.subscribe((event) => this.saveEvent(event));
    this.store.setIsSaving(this.saves.running > 0);
    // The snapshot clock starts with the editor view.
    this.backend.viewOpened().catch(reportFailure('Starting the snapshot clock'));
  }

  get openSceneId(): string | null {
    return this.scene?.id ?? null;
  }

  /** The open scene, or none; called whenever it or its stored record changes. */
  show(next: OpenScene | null): void {
    if (this.closed) return;
    const current = this.scene;
    if (!next) {
      if (current) this.leaveScene();
      return;
    }
    if (!current || current.id !== next.id) {
      if (current) this.leaveScene();
      this.enterScene(next);
      return;
    }
    if (current.storyId !== next.storyId) {
      this.endSession();
      this.scene = { ...current, storyId: next.storyId };
      this.startSession(this.store.getState().wordCount);
    }
    if (next.content !== this.seenContent) {
      this.seenContent = next.content;
      this.scene = { ...this.scene!, content: next.content };
      if (!this.store.getState().isDirty && next.content !== this.currentHtml()) this.load(next.content);
    }
  }

  /** The editor's document changed (typing, formatting, paste, undo...). */
  documentChanged(): void {
    if (!this.scene || this.closed) return;
    this.revision++;
    const doc = this.editor.state.doc;
    this.store.setContent(() => serializeContent(doc));
    this.store.setWordCount(countWords(doc));
    this.restartTimer();
    this.options.onChange?.();
  }

  /** Replaces the text with an earlier version, as one undoable step; saved like a change. */
  // Its own undo step (never merged with typing just before it), raising no editor event, and
  // then the same path as a typed change, so it is unsaved text until its save is confirmed.
  restore(html: string): void {
    if (!this.scene || this.closed) return;
    const { state } = this.editor;
    const doc = parseContent(html, this.editor.schema);
    const tr = state.tr.replaceWith(0, state.doc.content.size, doc.content).setMeta('preventUpdate', true);
    this.editor.view.dispatch(closeHistory(tr));
    this.documentChanged();
  }

  /** Splits the open scene at the caret: the text after it becomes a new scene right after. */
  splitAtCaret(): Promise<void> {
    return this.structural(async (sceneId, revisions) => {
      const before = this.editor.state;
      const parts = splitDocument(before.doc, before.selection.from);
      const beforeHtml = serializeContent(parts.before);
      const { newSceneId } = await revisions.splitScene(sceneId, beforeHtml, serializeContent(parts.after), parts.title);
      return {
        step: { kind: 'split', sceneId, otherId: newSceneId, before, whole: serializeContent(before.doc) },
        content: beforeHtml,
        caret: Number.MAX_SAFE_INTEGER,
      };
    });
  }

  /** Joins the next scene's text to the open scene's; the next scene is deleted. */
  mergeWithNext(): Promise<void> {
    return this.structural(async (sceneId, revisions) => {
      const before = this.editor.state;
      const merged = await revisions.mergeWithNext(sceneId);
      return {
        step: { kind: 'merge', sceneId, otherId: merged.mergedSceneId, before, whole: serializeContent(before.doc) },
        content: merged.content,
        caret: before.doc.content.size,
      };
    });
  }

  /**
   * Undo: takes back the open scene's split or merge when nothing typed after it is left to
   * undo. Returns whether it did (the editor's own undo runs otherwise).
   */
  undoStep(): boolean {
    const step = this.step;
    if (this.busy || this.closed || !undoesStep(step, this.openSceneId, this.editor.state)) return false;
    const revisions = this.options.revisions!;
    this.setStep(null);
    void this.runExclusive(step.sceneId, async () => {
      await (step.kind === 'split'
        ? revisions.undoSplit(step.sceneId, step.otherId, step.whole)
        : revisions.undoMerge(step.sceneId, step.otherId, step.whole));
      // The text, selection and undo history from before the step, as if it never happened.
      this.generation++;
      this.seenContent = step.whole;
      this.scene = { ...this.scene!, content: step.whole };
      this.editor.view.updateState(step.before);
      this.store.loadContent(step.whole, countWords(step.before.doc));
    }).catch(reportFailure(step.kind === 'split' ? 'Undoing the split' : 'Undoing the merge'));
    return true;
  }

  private structural(
    // `caret`: where the writer goes on, at the end of the text kept (a split) or of the scene's
    // own text (a merge).
    run: (sceneId: string, revisions: RevisionBackend) => Promise<{ step: StructuralStep; content: string; caret: number }>,
  ): Promise<void> {
    const revisions = this.options.revisions;
    const sceneId = this.openSceneId;
    if (!revisions || !sceneId || this.busy || this.closed) return Promise.resolve();
    return this.runExclusive(sceneId, async () => {
      const { step, content, caret } = await run(sceneId, revisions);
      this.seenContent = content;
      this.scene = { ...this.scene!, content };
      if (content !== this.currentHtml() || undoDepth(this.editor.state) > 0) this.load(content);
      const { doc } = this.editor.state;
      const at = Selection.near(doc.resolve(Math.min(caret, doc.content.size)), -1);
      this.editor.view.dispatch(this.editor.state.tr.setSelection(at).setMeta('addToHistory', false).setMeta('preventUpdate', true));
      this.setStep(step);
    });
  }

  // Saves first (the core's snapshot is of the stored text), keeps the text read-only while the
  // core works, and gives up when the writer has left the scene meanwhile.
  private async runExclusive(sceneId: string, work: () => Promise<void>): Promise<void> {
    this.busy = true;
    // A read-only text loses the keyboard focus; the writer gets it back where they go on.
    const focused = this.editor.isFocused;
    this.editor.setEditable(false, false);
    try {
      await this.saveNow();
      if (this.store.getState().isDirty) throw new Error(this.store.getState().saveError || 'the scene could not be saved first');
      if (this.openSceneId !== sceneId || this.closed) return;
      await work();
    } finally {
      this.busy = false;
      if (!this.closed && !this.editor.isDestroyed) {
        this.editor.setEditable(true, false);
        if (focused) this.editor.view.focus();
      }
    }
  }

  private setStep(step: StructuralStep | null): void {
    this.step = step;
    this.store.setCanUndoStep(step !== null);
  }

  /** Saves an unsaved change now, and tries again what other scenes left unconfirmed. */
  saveNow(): Promise<void> {
    this.cancelTimer();
    const sceneId = this.scene && this.store.getState().isDirty ? this.scene.id : null;
    // The open scene's own save supersedes its older unconfirmed text.
    this.saves.retry(sceneId ?? undefined);
    if (!sceneId) return Promise.resolve();
    const revision = this.revision;
    const generation = this.generation;
    const { wordCount } = this.store.getState();
    return this.saves.save(sceneId, this.store.content, wordCount).then((ok) => {
      if (ok && generation === this.generation && revision === this.revision) this.store.setIsDirty(false);
    });
  }

  /** The window is about to close: save, and close the open session with the words so far. */
  async beforeWindowClose(): Promise<void> {
    const saving = this.saveNow();
    const ending = this.endSession();
    await Promise.all([saving, ending]);
  }

  /** The editor view closes: save, close the session, and stop. */
  close(): Promise<void> {
    if (this.closed) return Promise.resolve();
    const saving = this.saveNow();
    const ending = this.endSession();
    this.closed = true;
    this.scene = null;
    this.generation++;
    this.stopListening();
    return Promise.all([saving, ending]).then(() => undefined);
  }

  private enterScene(scene: OpenScene): void {
    this.setStep(null);
    this.scene = scene;
    this.seenContent = scene.content;
    const unconfirmed = this.saves.unconfirmed(scene.id);
    if (unconfirmed) {
      this.loadUnconfirmed(unconfirmed);
      this.startSession(this.store.getState().wordCount);
      return;
    }
    this.load(scene.content);
    this.startSession(this.store.getState().wordCount);
  }

  // The newest text of the scene has not reached the database (a save still running or failed):
  // show it, unsaved, and save it again after the delay.
  private loadUnconfirmed(text: SceneText): void {
    this.load(text.content);
    this.revision++;
    this.store.setContent(text.content);
    this.restartTimer();
  }

  private saveEvent(event: SaveEvent): void {
    this.store.setIsSaving(this.saves.running > 0);
    const scene = this.scene;
    if (!scene || event.sceneId !== scene.id) return;
    const { isDirty } = this.store.getState();
    if (event.kind === 'ended' && event.ok && isDirty && event.content === this.store.content) {
      // A save of exactly what the editor holds succeeded (a retry, or one started by an earlier view).
      this.cancelTimer();
      this.store.setIsDirty(false);
    } else if (event.kind === 'ended' && !event.ok && isDirty) {
      // The text stays unsaved and is tried again; the writer sees why it did not save.
      this.store.setSaveError(event.error || 'the save failed');
    } else if (event.kind === 'adopted' && !isDirty) {
      const text = this.saves.unconfirmed(scene.id);
      if (text && text.content !== this.currentHtml()) this.loadUnconfirmed(text);
    }
  }

  private leaveScene(): void {
    this.setStep(null);
    void this.saveNow();
    void this.endSession();
    this.scene = null;
    this.generation++;
  }

  private load(content: string): void {
    this.cancelTimer();
    this.generation++;
    const doc = parseContent(content, this.editor.schema);
    this.replaceState(doc);
    this.store.loadContent(content, countWords(doc));
  }

  // A new state on the same plugins: no change is raised and the undo history starts afresh.
  private replaceState(doc: PMNode): void {
    const state = EditorState.create({ doc, plugins: this.editor.state.plugins });
    this.editor.view.updateState(state);
  }

  private currentHtml(): string {
    return serializeContent(this.editor.state.doc);
  }

  private restartTimer(): void {
    this.cancelTimer();
    this.timer = this.timers.set(() => {
      this.timer = null;
      void this.saveNow();
    }, this.options.autoSaveInterval());
  }

  private cancelTimer(): void {
    if (this.timer !== null) this.timers.clear(this.timer);
    this.timer = null;
  }

  private startSession(baseline: number): void {
    const scene = this.scene;
    if (!scene?.storyId) return;
    const id = this.backend.openSession(scene.id, scene.storyId, baseline).catch((error: unknown) => {
      reportFailure('Recording the writing session')(error);
      return null;
    });
    this.session = { sceneId: scene.id, storyId: scene.storyId, id };
  }

  private endSession(): Promise<void> {
    const session = this.session;
    if (!session) return Promise.resolve();
    this.session = null;
    const words = this.store.getState().wordCount;
    return session.id.then((id) => {
      if (id) return this.backend.closeSession(id, words).then(() => undefined);
    }).catch(reportFailure('Recording the writing session'));
  }
}
