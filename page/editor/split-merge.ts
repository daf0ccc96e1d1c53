// Splitting the open scene at the caret and merging it with the next, and the Undo that takes
// either back while the writer stays in the scene. The core writes the rows (scene.split,
// scene.mergeWithNext); the page keeps what only it has: the editor's state from before, undo
// history and all, which an undo puts back in place.
//
// A structural step is undone by Undo only once the typing done after it has been undone too:
// the text is loaded with a fresh history, so an empty history means "back at the step".
import type { Node as PMNode } from '@tiptap/pm/model';
import { undoDepth } from '@tiptap/pm/history';
import type { EditorState } from '@tiptap/pm/state';
import { Extension } from '@tiptap/core';
import { call } from '@/lib/bridge';

/** The core's side of splitting and merging; every call may fail with a message. */
export interface RevisionBackend {
  splitScene(sceneId: string, before: string, after: string, title: string): Promise<{ newSceneId: string }>;
  undoSplit(sceneId: string, newSceneId: string, content: string): Promise<unknown>;
  mergeWithNext(sceneId: string): Promise<{ mergedSceneId: string; content: string; wordCount: number }>;
  undoMerge(sceneId: string, mergedSceneId: string, content: string): Promise<unknown>;
}

export const bridgeRevisions: RevisionBackend = {
  splitScene: (sceneId, before, after, title) => call('scene.split', { sceneId, before, after, title }),
  undoSplit: (sceneId, newSceneId, content) => call('scene.undoSplit', { sceneId, newSceneId, content }),
  mergeWithNext: (sceneId) => call('scene.mergeWithNext', { sceneId }),
  undoMerge: (sceneId, mergedSceneId, content) => call('scene.undoMerge', { sceneId, mergedSceneId, content }),
};

/** A split or merge the open scene can still take back. */
export interface StructuralStep {
  kind: 'split' | 'merge';
  sceneId: string;
  /** The scene the split made, or the one the merge took in. */
  otherId: string;
  /** The editor as it was before: the text, selection and undo history. */
  before: EditorState;
  /** That text as HTML, for the core. */
  whole: string;
}

export interface SplitParts {
  before: PMNode;
  after: PMNode;
  /** The text of the heading the second part starts with; empty when it starts otherwise. */
  title: string;
}

/** The document cut in two at `pos`, each half a whole document again. */
// A caret at the start or end of a paragraph cuts between blocks, so neither half keeps an empty
// paragraph or heading.
export function splitDocument(doc: PMNode, pos: number): SplitParts {
  let at = Math.max(0, Math.min(pos, doc.content.size));
  const $at = doc.resolve(at);
  if ($at.parent.isTextblock && $at.depth > 0) {
    if ($at.parentOffset === 0) at = $at.before();
    else if ($at.parentOffset === $at.parent.content.size) at = $at.after();
  }
  const before = doc.cut(0, at);
  const after = doc.cut(at);
  const first = after.firstChild;
  const title = first && first.type.name === 'heading' ? first.textContent.trim() : '';
  return { before, after, title };
}

/** Whether Undo should now take `step` back in the editor showing `sceneId` as `state`. */
export function undoesStep(step: StructuralStep | null, sceneId: string | null, state: EditorState): step is StructuralStep {
  return !!step && step.sceneId === sceneId && undoDepth(state) === 0;
}

/** The keys: Undo tries the step first; Ctrl+Shift+Enter splits, Ctrl+Shift+M merges. */
export function sceneStepKeys(steps: () => { split(): void; merge(): void; undo(): boolean } | null) {
  // Ahead of the history's own Mod-z, which would otherwise find nothing to undo and stop there.
  return Extension.create({
    name: 'sceneSteps',
    priority: 1000,
    addKeyboardShortcuts() {
      return {
        'Mod-z': () => steps()?.undo() ?? false,
        'Mod-Shift-Enter': () => {
          steps()?.split();
          return true;
        },
        'Mod-Shift-m': () => {
          steps()?.merge();
          return true;
        },
      };
    },
  });
}
