// Hands the editor's grammar extension what it needs for the open scene: whether checking is on,
// the English to read it as and the rules switched off. A change of English or rules checks the
// scene again; switching on checks it, switching off clears the underlines.
import type { Editor } from '@tiptap/core';
import type { GrammarSettings, GrammarStorage } from './grammar-extension';
import { grammarKey, type GrammarMeta } from './grammar-state';
import type { GrammarChecker } from './checker';

export function configureGrammar(editor: Editor, checker: GrammarChecker, next: GrammarSettings) {
  if (editor.isDestroyed) return;
  const storage = editor.storage.grammar as GrammarStorage | undefined;
  if (!storage) return;
  const before = storage.settings;
  const sameRules = before.rulesOff.length === next.rulesOff.length && before.rulesOff.every((r, i) => r === next.rulesOff[i]);
  const reread = storage.checker !== checker || before.dialect !== next.dialect || !sameRules;
  storage.settings = { ...next, rulesOff: [...next.rulesOff] };
  checker.setInUse(next.active);
  if (reread) {
    storage.checker = checker;
    checker.configure(next.dialect, next.rulesOff);
  }
  const state = grammarKey.getState(editor.state);
  let meta: GrammarMeta | null = null;
  if (state && state.active !== next.active) meta = { type: 'activate', active: next.active };
  else if (state && reread && next.active) meta = { type: 'recheck' };
  if (meta) editor.view.dispatch(editor.state.tr.setMeta(grammarKey, meta).setMeta('addToHistory', false));
}
