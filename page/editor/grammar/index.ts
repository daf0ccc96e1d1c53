// Grammar and style checking for the writing area: the editor's extension, its card, the
// language rule and the window's checker.
export { GrammarCheck, GRAMMAR_PAUSE_MS, type GrammarSettings, type GrammarStorage } from './grammar-extension';
export { grammarKey } from './grammar-state';
export { GrammarCard } from './FindingCard';
export { grammarDialectFor } from './language';
export { windowGrammarChecker, type GrammarChecker } from './checker';
export type { GrammarDialect, GrammarFinding } from './protocol';
export { useGrammar, setGrammarChecking, switchGrammarRuleOff, GRAMMAR_LANGUAGE_NOTE } from './use-grammar';
