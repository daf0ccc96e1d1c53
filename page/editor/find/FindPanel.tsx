// The find and replace panel of the open scene, floating at the bottom right of the writing area.
// Its query and counter live only while it is open. The count is taken when the query changes
// and after a replacement; Next and Previous find the occurrences again for their own step.
import type { Editor } from '@tiptap/core';
import { closeHistory } from '@tiptap/pm/history';
import type { Transaction } from '@tiptap/pm/state';
import { ChevronDown, ChevronUp, Replace, X } from 'lucide-react';
import { forwardRef, useEffect, useRef, useState } from 'react';
import { cx, scrollMotion } from '@/ui';
import { countOccurrences, occurrenceAt, replaceAll, replaceFirst, searchTextOf } from './find-text';
import { FindTint, mapTint, type TintRange } from './find-tint';

export interface FindPanelProps {
  editor: Editor;
  /** Where the current occurrence's tint is drawn (see `FindTint`). */
  textBox: HTMLElement | null;
  open: boolean;
  onClose: () => void;
  showReplace: boolean;
  onToggleReplace: () => void;
}

export function FindPanel(props: FindPanelProps) {
  return props.open ? <OpenFindPanel {...props} /> : null;
}

/** The tinted occurrence, kept on its text while the document changes under it. */
function useTintRange(editor: Editor) {
  const [range, setRange] = useState<TintRange | null>(null);
  useEffect(() => {
    const follow = ({ transaction }: { transaction: Transaction }) => setRange((r) => mapTint(r, transaction));
    editor.on('transaction', follow);
    return () => {
      editor.off('transaction', follow);
    };
  }, [editor]);
  return [range, setRange] as const;
}

// The occurrence's element (paragraph, heading or formatted run) scrolled smoothly to the middle.
function scrollToMiddle(editor: Editor, pos: number) {
  const { node } = editor.view.domAtPos(pos);
  const element = node instanceof HTMLElement ? node : node.parentElement;
  element?.scrollIntoView({ behavior: scrollMotion(), block: 'center' });
}

function OpenFindPanel({ editor, textBox, onClose, showReplace, onToggleReplace }: FindPanelProps) {
  const [query, setQuery] = useState('');
  const [replacement, setReplacement] = useState('');
  const [count, setCount] = useState(0);
  const [current, setCurrent] = useState(0);
  const input = useRef<HTMLInputElement>(null);
  const [tint, setTint] = useTintRange(editor);

  useEffect(() => {
    const timer = setTimeout(() => {
      input.current?.focus();
      // The search text of a long scene is made now, before the first letter is typed.
      if (!editor.isDestroyed) searchTextOf(editor.state.doc);
    }, 50);
    return () => clearTimeout(timer);
  }, [editor]);

  const highlight = (n: number, q: string) => {
    if (editor.isDestroyed) return;
    const occurrence = n > 0 ? occurrenceAt(editor.state.doc, q, n) : null;
    setTint(occurrence && { from: occurrence.from, to: occurrence.to });
  };

  const changeQuery = (q: string) => {
    setQuery(q);
    const n = countOccurrences(editor.state.doc, q);
    setCount(n);
    setCurrent(n > 0 ? 1 : 0);
    highlight(n > 0 ? 1 : 0, q);
  };

  const step = (direction: 1 | -1) => {
    if (!query) return;
    const total = countOccurrences(editor.state.doc, query);
    if (total === 0) return;
    const target = direction === 1 ? (current % total) + 1 : ((current - 2 + total) % total) + 1;
    const occurrence = occurrenceAt(editor.state.doc, query, target);
    if (!occurrence) return;
    setCurrent(target);
    setTint({ from: occurrence.from, to: occurrence.to });
    editor.commands.setTextSelection({ from: occurrence.from, to: occurrence.to });
    scrollToMiddle(editor, occurrence.from);
  };

  // One transaction, its own undo step; the editor reports it as a change, like typing.
  const replace = (every: boolean) => {
    if (!query) return;
    const tr = editor.state.tr;
    const replaced = every ? replaceAll(tr, query, replacement) : replaceFirst(tr, query, replacement) ? 1 : 0;
    if (replaced === 0) return;
    editor.view.dispatch(closeHistory(tr));
    if (every) {
      setCount(0);
      setCurrent(0);
      highlight(0, query);
    } else {
      setCount(countOccurrences(editor.state.doc, query));
      highlight(current, query);
    }
  };

  return (
    <div
      data-testid="find-panel"
      role="search"
      className="velnor-find-panel absolute bottom-12 right-4 z-10 w-80 rounded-lg border border-gray-200 bg-white p-3 shadow-xl dark:border-gray-700 dark:bg-gray-800"
    >
      <FindTint editor={editor} range={tint} container={textBox} />
      <div className="flex items-center gap-1">
        <PanelField
          ref={input}
          value={query}
          placeholder="Find…"
          label="Find"
          testId="find-query"
          onChange={changeQuery}
          onEnter={(shift) => step(shift ? -1 : 1)}
          onEscape={onClose}
        />
        {count > 0 && (
          <span data-testid="find-counter" className="shrink-0 px-1 text-xs tabular-nums text-gray-400">
            {current}/{count}
          </span>
        )}
        <SmallIcon title="Previous occurrence" onClick={() => step(-1)}>
          <ChevronUp size={14} aria-hidden />
        </SmallIcon>
        <SmallIcon title="Next occurrence" onClick={() => step(1)}>
          <ChevronDown size={14} aria-hidden />
        </SmallIcon>
        <SmallIcon title="Toggle replace" active={showReplace} onClick={onToggleReplace}>
          <Replace size={14} aria-hidden />
        </SmallIcon>
        <SmallIcon title="Close" onClick={onClose}>
          <X size={14} aria-hidden />
        </SmallIcon>
      </div>
      {showReplace && (
        <div className="mt-2 flex items-center gap-1 border-t border-gray-100 pt-2 dark:border-gray-700">
          <PanelField
            value={replacement}
            placeholder="Replace with…"
            label="Replace with"
            testId="find-replacement"
            onChange={setReplacement}
            onEscape={onClose}
          />
          <button
            type="button"
            onClick={() => replace(false)}
            className="rounded px-2 py-1 text-xs font-medium text-gray-600 transition-colors hover:bg-gray-100 dark:text-gray-300 dark:hover:bg-gray-700"
          >
            Replace
          </button>
          <button
            type="button"
            onClick={() => replace(true)}
            className="rounded bg-indigo-600 px-2 py-1 text-xs font-medium text-white transition-colors hover:bg-indigo-700"
          >
            All
          </button>
        </div>
      )}
    </div>
  );
}

interface PanelFieldProps {
  value: string;
  placeholder: string;
  label: string;
  testId: string;
  onChange: (value: string) => void;
  onEnter?: (shift: boolean) => void;
  onEscape: () => void;
}

// A borderless field of the panel: Enter steps (with Shift, backwards), Escape closes the panel.
const PanelField = forwardRef<HTMLInputElement, PanelFieldProps>(function PanelField(
  { value, placeholder, label, testId, onChange, onEnter, onEscape },
  ref,
) {
  return (
    <input
      ref={ref}
      type="text"
      value={value}
      placeholder={placeholder}
      aria-label={label}
      data-testid={testId}
      onChange={(event) => onChange(event.target.value)}
      onKeyDown={(event) => {
        if (event.key === 'Enter' && onEnter) {
          event.preventDefault();
          onEnter(event.shiftKey);
        } else if (event.key === 'Escape') {
          event.preventDefault();
          event.stopPropagation();
          onEscape();
        }
      }}
      className="min-w-0 flex-1 bg-transparent px-1 text-sm text-gray-900 outline-none placeholder:text-gray-400 dark:text-gray-100"
    />
  );
});

function SmallIcon({
  title,
  active = false,
  onClick,
  children,
}: {
  title: string;
  active?: boolean;
  onClick: () => void;
  children: React.ReactNode;
}) {
  return (
    <button
      type="button"
      title={title}
      aria-label={title}
      aria-pressed={active || undefined}
      onClick={onClick}
      className={cx(
        'inline-flex h-6 w-6 shrink-0 items-center justify-center rounded transition-colors',
        active
          ? 'bg-indigo-50 text-indigo-600 dark:bg-indigo-500/15 dark:text-indigo-400'
          : 'text-gray-400 hover:bg-gray-100 hover:text-gray-700 dark:hover:bg-gray-700 dark:hover:text-gray-200',
      )}
    >
      {children}
    </button>
  );
}
