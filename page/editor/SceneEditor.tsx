// The editor view: toolbar, the writing area with the open scene, and the status row. It exists
// while the story screen shows a panel beside it; opening it starts the snapshot clock, and
// closing it saves what is unsaved and ends the writing session.
import { Editor } from '@tiptap/core';
import { EditorContent } from '@tiptap/react';
import { Minimize2 } from 'lucide-react';
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type CSSProperties } from 'react';
import { onBeforeClose } from '@/lib/close-hooks';
import { takeSceneFocus } from '@/lib/scene-focus';
import { bridgeBackend, sceneSaves } from './backend';
import { openModalCount, reportFailure } from '@/ui';
import { SceneDetailsPanel } from './details';
import { CommentsPanel, useCommentDraft } from './comments';
import { EditorToolbar } from './EditorToolbar';
import { FindPanel } from './find';
import { editorStore, useEditorStore } from './editor-store';
import { editorExtensions } from './extensions';
import { GoalIndicator } from './GoalIndicator';
import { SceneController } from './scene-controller';
import { bridgeRevisions, sceneStepKeys } from './split-merge';
import type { SceneSteps } from './SceneStepsMenu';
import { setActiveSceneEditor } from './active-editor';
import {
  getPreferences,
  useActiveScene,
  useActiveStory,
  useChapterWords,
  useDailyFigures,
  usePreferences,
  useStoryWords,
} from './sources';
import { StatusBar } from './StatusBar';
import { TypewriterScroller } from './typewriter';
import { useQuota } from '@/lib/targets/use-quota';
import { GoalSessionBar } from './GoalSessionControl';
import { GrammarCard, GrammarCheck, useGrammar } from './grammar';
import './editor.css';

const FONTS: Record<string, string> = {
  serif: "'Lora', Georgia, serif",
  sans: "'DM Sans', system-ui, sans-serif",
  mono: "'JetBrains Mono', 'Courier New', monospace",
};

const WIDTHS: Record<string, string> = {
  narrow: '576px',
  medium: '672px',
  wide: '896px',
  full: 'none',
};

interface Parts {
  editor: Editor;
  controller: SceneController;
  typewriter: TypewriterScroller;
  steps: SceneSteps;
}

// The editor and its controller live exactly as long as the view (made in a layout effect so a
// development double mount gets a fresh pair).
function useSceneEditorParts(scrollArea: React.RefObject<HTMLDivElement>): Parts | null {
  const [parts, setParts] = useState<Parts | null>(null);
  useLayoutEffect(() => {
    let steps: SceneSteps | null = null;
    const editor = new Editor({
      extensions: [...editorExtensions(), GrammarCheck, sceneStepKeys(() => steps)],
      editorProps: {
        attributes: { class: 'velnor-scene-text', spellcheck: 'true', role: 'textbox', 'aria-multiline': 'true', 'aria-label': 'Scene text', 'data-testid': 'scene-text' },
      },
    });
    const typewriter = new TypewriterScroller(() => (editor.isDestroyed ? null : editor.view), () => scrollArea.current);
    const controller = new SceneController(editor, {
      store: editorStore,
      backend: bridgeBackend,
      saves: sceneSaves,
      revisions: bridgeRevisions,
      autoSaveInterval: () => getPreferences().auto_save_interval,
      onChange: () => {
        if (editorStore.getState().isTypewriterMode) typewriter.request();
      },
    });
    editor.on('update', () => controller.documentChanged());
    steps = {
      split: () => void controller.splitAtCaret().catch(reportFailure('Splitting the scene')),
      merge: () => void controller.mergeWithNext().catch(reportFailure('Merging the scenes')),
      undo: () => controller.undoStep(),
    };
    setParts({ editor, controller, typewriter, steps });
    setActiveSceneEditor({ editor, restore: (html) => controller.restore(html) });
    const stopListening = onBeforeClose(() => controller.beforeWindowClose());
    return () => {
      stopListening();
      setActiveSceneEditor(null);
      typewriter.cancel();
      void controller.close();
      editor.destroy();
    };
  }, [scrollArea]);
  return parts;
}

/** Whether the key is Ctrl (or the command key) with this letter and without Shift or Alt. */
function isCtrlLetter(event: KeyboardEvent, letter: string): boolean {
  return (event.ctrlKey || event.metaKey) && !event.shiftKey && !event.altKey && event.key.toLowerCase() === letter;
}

// The find panel's and details panel's switches, per editor view, and their keys: Ctrl+F opens
// or closes the panel, Ctrl+H shows its replace row (also for its next opening), Escape closes it.
function useEditorTools(sceneOpen: boolean) {
  const [findOpen, setFindOpen] = useState(false);
  const [showReplace, setShowReplace] = useState(false);
  const [detailsShown, setDetailsShown] = useState(true);
  const state = useRef({ findOpen, sceneOpen });
  state.current = { findOpen, sceneOpen };
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (isCtrlLetter(event, 'f')) {
        event.preventDefault();
        if (state.current.sceneOpen) setFindOpen((open) => !open);
      } else if (isCtrlLetter(event, 'h') && state.current.sceneOpen) {
        event.preventDefault();
        setShowReplace(true);
      } else if (event.key === 'Escape' && state.current.findOpen && openModalCount() === 0) {
        setFindOpen(false);
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);
  return {
    findOpen,
    toggleFind: () => setFindOpen((open) => !open),
    closeFind: () => setFindOpen(false),
    showReplace,
    toggleReplace: () => setShowReplace((shown) => !shown),
    detailsShown,
    toggleDetails: () => setDetailsShown((shown) => !shown),
  };
}

export function SceneEditor() {
  const scrollArea = useRef<HTMLDivElement>(null);
  // The box holding the title and the text, where the find panel draws its tint.
  const [textBox, setTextBox] = useState<HTMLDivElement | null>(null);
  const parts = useSceneEditorParts(scrollArea);
  const scene = useActiveScene();
  const story = useActiveStory();
  const preferences = usePreferences();
  const isFocusMode = useEditorStore((s) => s.isFocusMode);
  const isTypewriterMode = useEditorStore((s) => s.isTypewriterMode);
  const chapterWords = useChapterWords(scene?.chapter_id ?? null);
  const storyWords = useStoryWords(story?.id ?? null);
  const quota = useQuota(story ?? null, storyWords);
  const daily = useDailyFigures(story?.id ?? null);

  const sceneId = scene?.id ?? null;
  const storyId = scene ? scene.story_id || story?.id || null : null;
  // Undefined while the scene's text has not reached the page (the core sends it with its
  // story): an empty document then would be saved over the scene.
  const content = scene ? (scene.content === undefined ? undefined : (scene.content ?? '')) : '';
  const tools = useEditorTools(sceneId !== null);
  const grammar = useGrammar(parts?.editor ?? null, sceneId, story?.language ?? '');
  // A comment being written shows the pane even while the details are hidden.
  const drafting = useCommentDraft() !== null;

  // The open scene, its story and its stored text, handed to the controller before paint.
  useLayoutEffect(() => {
    parts?.controller.show(sceneId && content !== undefined ? { id: sceneId, storyId, content } : null);
  }, [parts, sceneId, storyId, content]);

  // A scene just made by the writer opens ready to type in.
  useEffect(() => {
    if (parts && sceneId && content !== undefined && takeSceneFocus(sceneId)) parts.editor.commands.focus('end');
  }, [parts, sceneId, content]);

  // Switching typewriter mode on centres at once, and from then on whenever the writing area or
  // its text changes size.
  useEffect(() => {
    if (!isTypewriterMode || !parts || !sceneId) return;
    parts.typewriter.centre();
    return parts.typewriter.follow([scrollArea.current, textBox]);
  }, [isTypewriterMode, parts, sceneId, textBox]);

  const textStyle = useMemo(
    () =>
      ({
        '--editor-font': FONTS[preferences.editor_font] ?? FONTS.serif,
        '--editor-size': `${preferences.editor_font_size}px`,
        '--editor-leading': String(preferences.editor_line_spacing),
      }) as CSSProperties,
    [preferences.editor_font, preferences.editor_font_size, preferences.editor_line_spacing],
  );

  const title = scene?.title ?? '';
  return (
    <section
      data-testid="scene-editor"
      data-focus-mode={isFocusMode || undefined}
      className={
        // Focus mode covers the window down to the room an update banner takes.
        'velnor-editor flex min-h-0 min-w-0 flex-col ' +
        (isFocusMode ? 'fixed inset-x-0 top-0 bottom-[var(--velnor-banner-space,0px)] z-[100]' : 'h-full flex-1')
      }
      style={textStyle}
    >
      {sceneId && !isFocusMode && parts && (
        <EditorToolbar
          editor={parts.editor}
          sceneId={sceneId}
          onToggleFind={tools.toggleFind}
          onRestore={(html) => parts.controller.restore(html)}
          detailsShown={tools.detailsShown}
          onToggleDetails={tools.toggleDetails}
          steps={parts.steps}
        />
      )}
      <div className="flex min-h-0 flex-1">
        <div className="relative flex min-h-0 min-w-0 flex-1">
          <div ref={scrollArea} data-testid="editor-scroll" className="min-h-0 flex-1 overflow-y-auto">
            {!sceneId && <NoSceneSelected />}
            <div
              ref={setTextBox}
              className={'relative isolate mx-auto px-8 py-12' + (sceneId ? '' : ' hidden')}
              style={{ maxWidth: WIDTHS[preferences.editor_width] ?? WIDTHS.medium }}
            >
              {title && (
                <h1 data-testid="scene-title" dir="auto" className="velnor-editor-title mb-8 select-none text-2xl font-semibold">
                  {title}
                </h1>
              )}
              {parts && <EditorContent editor={parts.editor} className="velnor-prose" />}
              {isTypewriterMode && <div aria-hidden data-testid="typewriter-space" style={{ height: '50vh' }} />}
            </div>
          </div>
          {sceneId && parts && (
            <FindPanel
              editor={parts.editor}
              textBox={textBox}
              open={tools.findOpen}
              onClose={tools.closeFind}
              showReplace={tools.showReplace}
              onToggleReplace={tools.toggleReplace}
            />
          )}
        </div>
        {scene && (tools.detailsShown || drafting) && !isFocusMode && (
          <div className="flex min-h-0 shrink-0 flex-col">
            {tools.detailsShown && <SceneDetailsPanel scene={scene} />}
            {parts && <CommentsPanel scene={scene} editor={parts.editor} />}
          </div>
        )}
      </div>
      {sceneId && (
        <div className="flex items-center border-t border-gray-200 px-4 py-2 dark:border-gray-800">
          <LiveStatusBar chapterWords={chapterWords} />
          {!isFocusMode && story && (
            <div className="ml-3">
              <GoalIndicator
                streak={daily.streak}
                todayWords={daily.todayWords}
                goal={preferences.daily_word_goal}
                storyWords={storyWords}
                targetWords={story.target_words}
                dayOfMonth={new Date().getDate()}
                quota={quota}
              />
            </div>
          )}
          <div className="ml-3">
            <GoalSessionBar />
          </div>
          {grammar.note && !isFocusMode && (
            <span data-testid="grammar-note" className="ml-3 whitespace-nowrap text-xs text-gray-500 dark:text-gray-400">
              {grammar.note}
            </span>
          )}
          {isFocusMode && (
            <button
              type="button"
              title="Exit focus mode (F11)"
              onClick={() => editorStore.toggleFocusMode()}
              className="ml-auto inline-flex items-center gap-1.5 rounded-md px-2 py-1 text-xs font-medium text-gray-500 transition-colors hover:bg-gray-100 hover:text-gray-800 dark:text-gray-400 dark:hover:bg-gray-800 dark:hover:text-gray-100"
            >
              <Minimize2 size={13} aria-hidden />
              Exit Focus
            </button>
          )}
        </div>
      )}
      {parts && <GrammarCard editor={parts.editor} />}
    </section>
  );
}

// Redrawn on every keystroke by itself, without the rest of the view.
function LiveStatusBar({ chapterWords }: { chapterWords: number | null }) {
  const wordCount = useEditorStore((s) => s.wordCount);
  const isSaving = useEditorStore((s) => s.isSaving);
  const isDirty = useEditorStore((s) => s.isDirty);
  const saveError = useEditorStore((s) => s.saveError);
  return (
    <StatusBar
      wordCount={wordCount}
      chapterWords={chapterWords}
      sceneOpen
      isSaving={isSaving}
      isDirty={isDirty}
      saveError={saveError}
    />
  );
}

function NoSceneSelected() {
  return (
    <div className="flex h-full flex-col items-center justify-center gap-2 px-8 text-center text-gray-400 dark:text-gray-500">
      <p className="font-serif text-2xl">No scene selected</p>
      <p className="text-sm">Select a scene from the sidebar or create a new one.</p>
    </div>
  );
}
