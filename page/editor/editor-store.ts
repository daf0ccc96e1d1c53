// The scene editor's shared state: read by the editor view, its toolbar and status bar, and the
// root's global keys (focus and typewriter modes). It lives in the page only and is never stored.
//
// The HTML of a long scene is only built when someone reads `content` (a save, a comparison with
// stored text): the editor hands over a producer on each change, so typing never pays for
// serialising the whole document.
import { createValueStore, useValueStore } from '@/lib/value-store';

/** The flags and figures screens redraw from; a new object on every change. */
export interface EditorFlags {
  isDirty: boolean;
  isSaving: boolean;
  /** Why the last save of the unsaved text failed (the core's message); empty when none did. */
  saveError: string;
  wordCount: number;
  isTypewriterMode: boolean;
  isFocusMode: boolean;
  /** Grows with every `setContent`, so readers can tell that the text changed. */
  contentRevision: number;
  /** Undo would now take back a split or merge of the open scene. */
  canUndoStep: boolean;
}

type ContentSource = string | (() => string);

export class EditorStore {
  private readonly flags = createValueStore<EditorFlags>({
    isDirty: false,
    isSaving: false,
    saveError: '',
    wordCount: 0,
    isTypewriterMode: false,
    isFocusMode: false,
    contentRevision: 0,
    canUndoStep: false,
  });
  private source: ContentSource = '';

  /** The editor's HTML as of the last change. */
  get content(): string {
    if (typeof this.source === 'function') this.source = this.source();
    return this.source;
  }

  readonly getState: () => EditorFlags = this.flags.get;

  readonly subscribe: (listener: () => void) => () => void = this.flags.subscribe;

  /** Sets the text (or a producer of it, read at most once) and marks it unsaved. */
  setContent(content: ContentSource): void {
    this.source = content;
    this.update({ isDirty: true, contentRevision: this.getState().contentRevision + 1 });
  }

  /** Sets the text of a freshly loaded scene: nothing is unsaved. */
  loadContent(content: string, wordCount: number): void {
    this.source = content;
    this.update({ isDirty: false, saveError: '', wordCount, contentRevision: this.getState().contentRevision + 1 });
  }

  /** Confirmed text is no longer unsaved, and no failure of it is shown. */
  setIsDirty(isDirty: boolean): void {
    this.update(isDirty ? { isDirty } : { isDirty, saveError: '' });
  }

  setSaveError(saveError: string): void {
    this.update({ saveError });
  }

  setIsSaving(isSaving: boolean): void {
    this.update({ isSaving });
  }

  setWordCount(wordCount: number): void {
    this.update({ wordCount });
  }

  setCanUndoStep(canUndoStep: boolean): void {
    this.update({ canUndoStep });
  }

  toggleTypewriterMode(): void {
    this.update({ isTypewriterMode: !this.getState().isTypewriterMode });
  }

  toggleFocusMode(): void {
    this.update({ isFocusMode: !this.getState().isFocusMode });
  }

  private update(changes: Partial<EditorFlags>): void {
    const flags = this.getState();
    let changed = false;
    for (const key of Object.keys(changes) as (keyof EditorFlags)[]) {
      if (flags[key] !== changes[key]) changed = true;
    }
    if (changed) this.flags.set({ ...flags, ...changes });
  }
}

/** The one editor state of the page. */
export const editorStore = new EditorStore();

/** React hook: a part of the editor state, redrawn when that part changes. */
export function useEditorStore<T>(select: (state: EditorFlags) => T, store: EditorStore = editorStore): T {
  return useValueStore({ get: store.getState, subscribe: store.subscribe }, select);
}
