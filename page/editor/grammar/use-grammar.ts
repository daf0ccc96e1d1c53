// The open scene's grammar checking, kept in step with the writer's settings and the story's
// language. Returns the note to show when checking is on but the story's language is one the
// checker does not know.
import { useLayoutEffect } from 'react';
import type { Editor } from '@tiptap/core';
import { settings, settingsMirror, useSettings } from '@/lib/stores';
import { windowGrammarChecker, type GrammarChecker } from './checker';
import { configureGrammar } from './configure';
import { grammarDialectFor } from './language';

export const GRAMMAR_LANGUAGE_NOTE = 'Grammar checking knows English only';

const NO_RULES: string[] = [];

export function useGrammar(
  editor: Editor | null,
  sceneId: string | null,
  storyLanguage: string,
  checker: GrammarChecker = windowGrammarChecker(),
): { note: string | null } {
  const on = useSettings((s) => s.grammar_checking ?? true);
  const rulesOff = useSettings((s) => s.grammar_rules_off ?? NO_RULES);
  // A story without a language is read in the writer's first spelling language.
  const firstSpelling = useSettings((s) => s.spellcheck_languages?.[0] ?? 'en-US');
  const dialect = grammarDialectFor(storyLanguage, firstSpelling);
  const active = on && dialect !== null && sceneId !== null;
  // Before the scene's text is shown, so that a scene opens with its checking already set.
  useLayoutEffect(() => {
    if (editor) configureGrammar(editor, checker, { active, sceneId, dialect: dialect ?? 'American', rulesOff });
  }, [editor, checker, active, sceneId, dialect, rulesOff]);
  // The editor going away lets the checker go a minute later, unless another scene opens.
  useLayoutEffect(() => () => checker.setInUse(false), [checker]);
  return { note: on && dialect === null && sceneId !== null ? GRAMMAR_LANGUAGE_NOTE : null };
}

function report(error: Error) {
  console.error('[grammar] setting not saved:', error.message);
}

export function setGrammarChecking(on: boolean) {
  settings.update({ grammar_checking: on }).catch(report);
}

const rulesOffNow = () => settingsMirror.get().grammar_rules_off ?? NO_RULES;

/** Switches a rule off for good (kept in the preferences on this device). */
export function switchGrammarRuleOff(rule: string) {
  const off = rulesOffNow();
  if (!off.includes(rule)) settings.update({ grammar_rules_off: [...off, rule] }).catch(report);
}
