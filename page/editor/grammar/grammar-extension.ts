// Grammar and style checking in the writing area. The paragraphs an edit touched are checked a
// moment after the writer pauses, and in a long scene only those in view (more as it scrolls);
// the checker runs in a worker, so typing never waits for it. Findings are drawn as decorations
// and never enter the scene's text.
import { Extension } from '@tiptap/core';
import { closeHistory } from '@tiptap/pm/history';
import { Plugin } from '@tiptap/pm/state';
import type { EditorView } from '@tiptap/pm/view';
import type { GrammarChecker } from './checker';
import {
  applyGrammar,
  blockText,
  dirtyBlocksBetween,
  findingsBetween,
  grammarKey,
  initialGrammarState,
  type GrammarMeta,
  type GrammarState,
} from './grammar-state';
import type { GrammarDialect, GrammarFinding, GrammarSuggestion } from './protocol';

/** How long after the last keystroke the changed paragraphs are checked. */
export const GRAMMAR_PAUSE_MS = 600;
// A scene this small is checked whole; a longer one only where the writer looks.
const WHOLE_SCENE_POSITIONS = 20_000;
// Paragraphs sent to the worker at once: small enough that a fresh edit waits little behind them.
const BATCH = 24;
const HOVER_MS = 400;

export interface GrammarSettings {
  /** Whether checking is on for the open scene (the setting and the story's language). */
  active: boolean;
  sceneId: string | null;
  dialect: GrammarDialect;
  rulesOff: string[];
}

/** A finding the writer asked about (by pointer, context menu or keyboard). */
export interface GrammarCardRequest {
  from: number;
  to: number;
  finding: GrammarFinding;
  /** Where to show the card, in window coordinates. */
  x: number;
  y: number;
  /** Opened from the keyboard or the context menu: the card takes the focus. */
  focus: boolean;
}

export interface GrammarStorage {
  checker: GrammarChecker | null;
  settings: GrammarSettings;
  /** Findings the writer ignored, per scene, for this session. */
  ignored: Map<string, Set<string>>;
  cards: Set<(request: GrammarCardRequest | null) => void>;
}

const ignoreKey = (finding: GrammarFinding) => `${finding.rule}\u0000${finding.problem}`;

export function grammarStateOf(view: EditorView): GrammarState | undefined {
  return grammarKey.getState(view.state);
}

function emit(storage: GrammarStorage, request: GrammarCardRequest | null) {
  for (const listener of storage.cards) listener(request);
}

/** The finding under a position, if one is drawn there. */
export function findingAt(view: EditorView, pos: number) {
  const state = grammarStateOf(view);
  if (!state) return null;
  return findingsBetween(state, pos, pos).find((f) => f.from <= pos && f.to >= pos) ?? null;
}

/** Applies one of a finding's suggestions as one step of the undo history. */
export function applyGrammarSuggestion(view: EditorView, at: { from: number; to: number; finding: GrammarFinding }, suggestion: GrammarSuggestion): boolean {
  const state = grammarStateOf(view);
  const still = state && findingsBetween(state, at.from, at.to).find((f) => f.finding === at.finding);
  if (!still) return false;
  const tr = closeHistory(view.state.tr);
  if (suggestion.kind === 'insert') tr.insertText(suggestion.text, still.to);
  else if (suggestion.kind === 'remove') tr.delete(still.from, still.to);
  else tr.insertText(suggestion.text, still.from, still.to);
  view.dispatch(tr.scrollIntoView());
  view.focus();
  return true;
}

/** Hides a finding, and any other of the same rule on the same words, in this scene. */
export function ignoreGrammarFinding(view: EditorView, storage: GrammarStorage, finding: GrammarFinding) {
  const scene = storage.settings.sceneId ?? '';
  const keys = storage.ignored.get(scene) ?? new Set<string>();
  keys.add(ignoreKey(finding));
  storage.ignored.set(scene, keys);
  const meta: GrammarMeta = { type: 'hide', matches: (f) => keys.has(ignoreKey(f)) };
  view.dispatch(view.state.tr.setMeta(grammarKey, meta).setMeta('addToHistory', false));
  view.focus();
}

// The part of the scene on screen, as positions; the whole scene where it cannot be told.
function visibleRange(view: EditorView): [number, number] {
  const size = view.state.doc.content.size;
  if (size <= WHOLE_SCENE_POSITIONS) return [0, size];
  try {
    const scroller = view.dom.closest('[data-testid="editor-scroll"]') as HTMLElement | null;
    const box = view.dom.getBoundingClientRect();
    const frame = scroller?.getBoundingClientRect() ?? { top: 0, bottom: window.innerHeight };
    const top = Math.max(box.top, frame.top, 0) + 1;
    const bottom = Math.min(box.bottom, frame.bottom, window.innerHeight) - 1;
    if (bottom <= top) return [0, 0];
    const x = box.left + Math.min(48, box.width / 2);
    const from = view.posAtCoords({ left: x, top })?.pos ?? 0;
    const to = view.posAtCoords({ left: x, top: bottom })?.pos ?? size;
    return [Math.max(0, from - 1), Math.min(size, to + 1)];
  } catch {
    return [0, size];
  }
}

class Scheduler {
  private timer: ReturnType<typeof setTimeout> | null = null;
  private busy = false;
  private readonly onScroll = () => this.schedule(120);
  private scroller: HTMLElement | null = null;

  constructor(
    private readonly view: EditorView,
    private readonly storage: GrammarStorage,
  ) {
    queueMicrotask(() => this.attachScroll());
    this.schedule(GRAMMAR_PAUSE_MS);
  }

  private attachScroll() {
    if (this.view.isDestroyed) return;
    this.scroller = this.view.dom.closest('[data-testid="editor-scroll"]') as HTMLElement | null;
    this.scroller?.addEventListener('scroll', this.onScroll, { passive: true });
  }

  /** Checks after `delay`; a later call (the writer still typing) moves the check back. */
  schedule(delay: number) {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = null;
      void this.run();
    }, delay);
  }

  private async run() {
    const { view, storage } = this;
    const state = grammarStateOf(view);
    if (view.isDestroyed || this.busy || !state?.active || !storage.checker) return;
    const [from, to] = visibleRange(view);
    const { blocks, ranges } = dirtyBlocksBetween(state, view.state.doc, from, to, BATCH);
    if (ranges.length === 0) return;
    const texts = blocks.map((pos) => blockText(view.state.doc.nodeAt(pos)!));
    const sent: GrammarMeta = { type: 'sent', blocks, ranges };
    view.dispatch(view.state.tr.setMeta(grammarKey, sent).setMeta('addToHistory', false));
    if (blocks.length === 0) return this.schedule(0);
    const { epoch } = grammarStateOf(view)!;
    this.busy = true;
    let findings: GrammarFinding[][];
    try {
      findings = await storage.checker.check(texts);
    } catch (error) {
      console.error('[grammar]', (error as Error).message);
      return;
    } finally {
      this.busy = false;
    }
    if (view.isDestroyed) return;
    const ignored = storage.ignored.get(storage.settings.sceneId ?? '');
    const checked: GrammarMeta = {
      type: 'checked',
      epoch,
      blocks: texts.map((text, i) => ({
        text,
        findings: ignored ? findings[i].filter((f) => !ignored.has(ignoreKey(f))) : findings[i],
      })),
    };
    view.dispatch(view.state.tr.setMeta(grammarKey, checked).setMeta('addToHistory', false));
    this.schedule(0); // more waiting in view, or nothing
  }

  destroy() {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    this.scroller?.removeEventListener('scroll', this.onScroll);
  }
}

export const GrammarCheck = Extension.create<Record<string, never>, GrammarStorage>({
  name: 'grammar',

  addStorage() {
    return {
      checker: null,
      settings: { active: false, sceneId: null, dialect: 'American', rulesOff: [] },
      ignored: new Map(),
      cards: new Set(),
    };
  },

  addProseMirrorPlugins() {
    const storage = this.storage;
    let scheduler: Scheduler | null = null;
    let hover: ReturnType<typeof setTimeout> | null = null;
    const cancelHover = () => {
      if (hover !== null) clearTimeout(hover);
      hover = null;
    };
    const openAt = (view: EditorView, element: Element, x: number, y: number, focus: boolean) => {
      const pos = view.posAtDOM(element, 0);
      const found = findingAt(view, pos) ?? findingAt(view, pos + 1);
      if (!found) return false;
      emit(storage, { ...found, x, y, focus });
      return true;
    };
    return [
      new Plugin<GrammarState>({
        key: grammarKey,
        state: {
          init: (_config, state) => initialGrammarState(state, storage.settings.active),
          apply: (tr, value) => applyGrammar(tr, value),
        },
        props: {
          decorations: (state) => grammarKey.getState(state)?.findings,
          handleDOMEvents: {
            mouseover(view, event) {
              const element = (event.target as Element | null)?.closest?.('.velnor-grammar');
              cancelHover();
              if (!element) return false;
              const { clientX, clientY } = event;
              hover = setTimeout(() => {
                hover = null;
                const rect = element.getBoundingClientRect();
                openAt(view, element, clientX, rect.bottom || clientY, false);
              }, HOVER_MS);
              return false;
            },
            mouseout() {
              cancelHover();
              return false;
            },
            contextmenu(view, event) {
              const element = (event.target as Element | null)?.closest?.('.velnor-grammar');
              if (!element || !openAt(view, element, event.clientX, event.clientY, true)) return false;
              event.preventDefault();
              return true;
            },
          },
          handleKeyDown(view, event) {
            // Alt+Enter opens the finding at the caret, for the keyboard.
            if (event.key !== 'Enter' || !event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return false;
            const found = findingAt(view, view.state.selection.from);
            if (!found) return false;
            const at = view.coordsAtPos(found.from);
            emit(storage, { ...found, x: at.left, y: at.bottom, focus: true });
            return true;
          },
        },
        view(view) {
          scheduler = new Scheduler(view, storage);
          return {
            update(view, prev) {
              // An edit, another scene, or checking switched on: check after the pause.
              const before = grammarKey.getState(prev);
              const now = grammarKey.getState(view.state);
              if (view.state.doc !== prev.doc || (now?.active && now.epoch !== before?.epoch)) scheduler?.schedule(GRAMMAR_PAUSE_MS);
            },
            destroy() {
              cancelHover();
              scheduler?.destroy();
              scheduler = null;
            },
          };
        },
      }),
    ];
  },
});
