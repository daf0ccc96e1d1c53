// The card a grammar finding opens: what the checker found, its suggestions (choosing one
// replaces the words as one undo step), "Ignore" (this finding, in this scene) and switching the
// rule off for good. Opened by resting the pointer on the underlined words, by the context menu
// or by Alt+Enter at the caret; from the keyboard or the context menu it takes the focus.
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import type { Editor } from '@tiptap/core';
import { Menu, MenuItem } from '@/ui';
import { ruleLabel } from '@/lib/grammar-rules';
import {
  applyGrammarSuggestion,
  ignoreGrammarFinding,
  type GrammarCardRequest,
  type GrammarStorage,
} from './grammar-extension';
import type { GrammarSuggestion } from './protocol';
import { switchGrammarRuleOff } from './use-grammar';

/** The checker writes quoted words between backticks; the card shows them in curly quotes. */
export function plainMessage(message: string): string {
  return message.replace(/`([^`]*)`/g, '“$1”');
}

export function suggestionLabel(suggestion: GrammarSuggestion, problem: string): string {
  if (suggestion.kind === 'remove') return `Remove “${problem}”`;
  if (suggestion.kind === 'insert') return `Add “${suggestion.text}”`;
  return suggestion.text === '' ? `Remove “${problem}”` : suggestion.text;
}

const CARD_WIDTH = 288;

export function GrammarCard({ editor }: { editor: Editor }) {
  const [request, setRequest] = useState<GrammarCardRequest | null>(null);
  const box = useRef<HTMLDivElement>(null);
  const storage = editor.storage.grammar as GrammarStorage;

  useEffect(() => {
    const listener = (next: GrammarCardRequest | null) => setRequest(next);
    storage.cards.add(listener);
    return () => {
      storage.cards.delete(listener);
    };
  }, [storage]);

  // A card opened by the pointer closes once the pointer has left both it and the finding.
  useEffect(() => {
    if (!request || request.focus) return;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const onMove = (event: MouseEvent) => {
      const target = event.target as Element | null;
      const inside = box.current?.contains(target) || target?.closest?.('.velnor-grammar');
      if (inside) {
        if (timer !== null) clearTimeout(timer);
        timer = null;
      } else if (timer === null) {
        timer = setTimeout(() => setRequest(null), 300);
      }
    };
    document.addEventListener('mousemove', onMove);
    return () => {
      document.removeEventListener('mousemove', onMove);
      if (timer !== null) clearTimeout(timer);
    };
  }, [request]);

  // Typing closes the card: its finding is about to change.
  useEffect(() => {
    if (!request) return;
    const close = () => setRequest(null);
    editor.on('update', close);
    return () => {
      editor.off('update', close);
    };
  }, [editor, request]);

  useLayoutEffect(() => {
    if (request?.focus) box.current?.querySelector<HTMLElement>('[role="menuitem"]')?.focus();
  }, [request]);

  if (!request) return null;
  const { finding } = request;
  const close = (refocus: boolean) => {
    setRequest(null);
    if (refocus) editor.commands.focus();
  };
  const left = Math.max(8, Math.min(request.x, window.innerWidth - CARD_WIDTH - 8));
  const below = request.y + 6;
  const top = below + 220 > window.innerHeight ? Math.max(8, request.y - 230) : below;
  return (
    <div ref={box} className="fixed z-[120]" style={{ left, top, width: CARD_WIDTH }} data-testid="grammar-card">
      <Menu open onClose={() => close(true)} className="left-0 top-0 w-full">
        <div className="px-3 pb-2 pt-1.5">
          <p className="velnor-grammar-kind text-[11px] font-semibold uppercase tracking-wide">{finding.kind === 'Miscellaneous' ? 'Grammar' : ruleLabel(finding.kind)}</p>
          <p className="mt-0.5 text-sm text-gray-800 dark:text-gray-100" data-testid="grammar-message">
            {plainMessage(finding.message)}
          </p>
        </div>
        {finding.suggestions.length > 0 && (
          <div className="border-t border-gray-100 py-1 dark:border-gray-700" aria-label="Suggestions" role="group">
            {finding.suggestions.slice(0, 5).map((suggestion, i) => (
              <MenuItem
                key={i}
                data-testid="grammar-suggestion"
                className="font-medium"
                onClick={() => {
                  close(false);
                  applyGrammarSuggestion(editor.view, request, suggestion);
                }}
              >
                {suggestionLabel(suggestion, finding.problem)}
              </MenuItem>
            ))}
          </div>
        )}
        <div className="border-t border-gray-100 py-1 dark:border-gray-700">
          <MenuItem
            data-testid="grammar-ignore"
            onClick={() => {
              close(false);
              ignoreGrammarFinding(editor.view, storage, finding);
            }}
          >
            Ignore
          </MenuItem>
          <MenuItem
            data-testid="grammar-rule-off"
            onClick={() => {
              close(true);
              switchGrammarRuleOff(finding.rule);
            }}
          >
            Turn off “{ruleLabel(finding.rule)}”
          </MenuItem>
        </div>
      </Menu>
    </div>
  );
}
