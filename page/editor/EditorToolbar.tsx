// The row of buttons above the text. Formatting buttons give the keyboard focus back to the text
// and then act on the selection; each shows its state as an indigo tint, and a disabled button
// is drawn faint and ignores clicks.
import { useMemo } from 'react';
import type { Editor } from '@tiptap/core';
import { useEditorState } from '@tiptap/react';
import { GoalSessionButton } from './GoalSessionControl';
import {
  AlignCenter,
  AlignJustify,
  AlignLeft,
  AlignRight,
  Bold,
  Focus,
  Heading1,
  Heading2,
  Heading3,
  Italic,
  List,
  ListOrdered,
  History,
  MessageSquarePlus,
  Minus,
  PanelRight,
  PilcrowLeft,
  Redo2,
  Search,
  SpellCheck2,
  Strikethrough,
  TextQuote,
  Type,
  Underline,
  Undo2,
  type LucideIcon,
} from 'lucide-react';
import type { ChainedCommands } from '@tiptap/core';
import { editorStore, useEditorStore } from './editor-store';
import { readToolbarState } from './toolbar-state';
import { VersionHistoryButton } from './history';
import { setGrammarChecking } from './grammar';
import { useSettings } from '@/lib/stores';
import { startComment } from './comments';
import { SceneStepsMenu, type SceneSteps } from './SceneStepsMenu';

export interface EditorToolbarProps {
  editor: Editor;
  /** The open scene; the history and details buttons exist only while there is one. */
  sceneId: string | null;
  onToggleFind: () => void;
  onRestore: (html: string) => void;
  detailsShown: boolean;
  onToggleDetails: () => void;
  /** Splitting and merging the open scene, and the Undo that takes them back. */
  steps?: SceneSteps;
}

export function EditorToolbar({ editor, sceneId, onToggleFind, onRestore, detailsShown, onToggleDetails, steps }: EditorToolbarProps) {
  // Opening a scene replaces the editor's state without a transaction, so the loaded text's
  // revision is read too: the buttons show the new scene's state at once.
  const revision = useEditorStore((s) => s.contentRevision);
  const live = useEditorState({ editor, selector: ({ editor: e }) => readToolbarState(e as Editor) });
  const state = useMemo(() => readToolbarState(editor), [editor, live, revision]);
  const typewriter = useEditorStore((s) => s.isTypewriterMode);
  const canUndoStep = useEditorStore((s) => s.canUndoStep);
  const run = (command: (chain: ChainedCommands) => ChainedCommands) => command(editor.chain().focus()).run();

  return (
    <div
      role="toolbar"
      aria-label="Formatting"
      data-testid="editor-toolbar"
      className="velnor-editor-toolbar flex flex-wrap items-center gap-0.5 border-b border-gray-200 px-3 py-2 dark:border-gray-800"
    >
      <ToolButton
        icon={Undo2}
        tooltip="Undo (Ctrl+Z)"
        disabled={!state.canUndo && !canUndoStep}
        onClick={() => steps?.undo() || run((c) => c.undo())}
      />
      <ToolButton icon={Redo2} tooltip="Redo (Ctrl+Y)" disabled={!state.canRedo} onClick={() => run((c) => c.redo())} />
      <ToolButton icon={Search} tooltip="Find in scene (Ctrl+F)" onClick={onToggleFind} />
      <Separator />
      <ToolButton icon={Heading1} tooltip="Heading 1" active={state.h1} onClick={() => run((c) => c.toggleHeading({ level: 1 }))} />
      <ToolButton icon={Heading2} tooltip="Heading 2" active={state.h2} onClick={() => run((c) => c.toggleHeading({ level: 2 }))} />
      <ToolButton icon={Heading3} tooltip="Heading 3" active={state.h3} onClick={() => run((c) => c.toggleHeading({ level: 3 }))} />
      <Separator />
      <ToolButton icon={Bold} tooltip="Bold (Ctrl+B)" active={state.bold} onClick={() => run((c) => c.toggleBold())} />
      <ToolButton icon={Italic} tooltip="Italic (Ctrl+I)" active={state.italic} onClick={() => run((c) => c.toggleItalic())} />
      <ToolButton icon={Underline} tooltip="Underline (Ctrl+U)" active={state.underline} onClick={() => run((c) => c.toggleUnderline())} />
      <ToolButton icon={Strikethrough} tooltip="Strikethrough" active={state.strike} onClick={() => run((c) => c.toggleStrike())} />
      <Separator />
      <ToolButton icon={AlignLeft} tooltip="Align left" active={state.align === 'left'} onClick={() => run((c) => c.setTextAlign('left'))} />
      <ToolButton icon={AlignCenter} tooltip="Align center" active={state.align === 'center'} onClick={() => run((c) => c.setTextAlign('center'))} />
      <ToolButton icon={AlignRight} tooltip="Align right" active={state.align === 'right'} onClick={() => run((c) => c.setTextAlign('right'))} />
      <ToolButton icon={AlignJustify} tooltip="Justify" active={state.align === 'justify'} onClick={() => run((c) => c.setTextAlign('justify'))} />
      <ToolButton
        icon={PilcrowLeft}
        tooltip="Right to left (Ctrl+Shift+D)"
        active={state.rightToLeft}
        onClick={() => run((c) => c.toggleTextDirection())}
      />
      <Separator />
      <ToolButton icon={List} tooltip="Bullet list" active={state.bulletList} onClick={() => run((c) => c.toggleBulletList())} />
      <ToolButton icon={ListOrdered} tooltip="Numbered list" active={state.orderedList} onClick={() => run((c) => c.toggleOrderedList())} />
      <ToolButton icon={TextQuote} tooltip="Block quote" active={state.blockquote} onClick={() => run((c) => c.toggleBlockquote())} />
      <ToolButton icon={Minus} tooltip="Horizontal rule" onClick={() => run((c) => c.setHorizontalRule())} />
      <Separator />
      <ToolButton icon={MessageSquarePlus} tooltip="Add comment (Ctrl+Alt+M)" onClick={() => startComment(editor)} />
      <div className="flex-1" />
      {sceneId && steps && <SceneStepsMenu steps={steps} />}
      <Separator />
      {sceneId && (
        <VersionHistoryButton
          sceneId={sceneId}
          onRestore={onRestore}
          renderButton={(open) => <ToolButton icon={History} tooltip="Version history" onClick={open} />}
        />
      )}
      <ToolButton
        icon={Type}
        tooltip={typewriter ? 'Typewriter mode on — click to disable' : 'Typewriter mode (Ctrl+Shift+T)'}
        active={typewriter}
        onClick={() => editorStore.toggleTypewriterMode()}
      />
      <GrammarButton />
      <GoalSessionButton />
      <ToolButton icon={Focus} tooltip="Focus mode (F11)" onClick={() => editorStore.toggleFocusMode()} />
      {sceneId && (
        <ToolButton
          icon={PanelRight}
          tooltip={detailsShown ? 'Hide scene details' : 'Show scene details'}
          active={detailsShown}
          onClick={onToggleDetails}
        />
      )}
    </div>
  );
}

// Grammar and style checking on or off, for every scene (the same switch as in the settings).
function GrammarButton() {
  const on = useSettings((s) => s.grammar_checking ?? true);
  return (
    <ToolButton
      icon={SpellCheck2}
      tooltip={on ? 'Grammar checking on — click to turn off' : 'Grammar and style checking'}
      active={on}
      onClick={() => setGrammarChecking(!on)}
    />
  );
}

function Separator() {
  return <div aria-hidden className="mx-1.5 h-5 w-px bg-gray-200 dark:bg-gray-700" />;
}

function ToolButton({
  icon: Icon,
  tooltip,
  active = false,
  disabled = false,
  onClick,
}: {
  icon: LucideIcon;
  tooltip: string;
  active?: boolean;
  disabled?: boolean;
  onClick: () => void;
}) {
  return (
    <button
      type="button"
      title={tooltip}
      aria-label={tooltip}
      aria-pressed={active || undefined}
      disabled={disabled}
      // Keeps the selection in the text while the button is pressed.
      onMouseDown={(event) => event.preventDefault()}
      onClick={onClick}
      className={
        'inline-flex h-8 w-8 items-center justify-center rounded-md transition-colors ' +
        'focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-indigo-500 ' +
        'disabled:pointer-events-none disabled:opacity-30 ' +
        (active
          ? 'bg-indigo-50 text-indigo-600 dark:bg-indigo-500/15 dark:text-indigo-400'
          : 'text-gray-500 hover:bg-gray-100 hover:text-gray-800 dark:text-gray-400 dark:hover:bg-gray-800 dark:hover:text-gray-100')
      }
    >
      <Icon size={16} strokeWidth={2} aria-hidden />
    </button>
  );
}
