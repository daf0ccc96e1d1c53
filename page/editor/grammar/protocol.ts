// What the page and the grammar checker's worker say to each other. Offsets are UTF-16 code
// units into the text of one block (a paragraph, heading or list item's paragraph), as the
// page's strings count them.

export type GrammarDialect = 'American' | 'British' | 'Australian' | 'Canadian' | 'Indian';

export interface GrammarSuggestion {
  /** Replace the finding's text with `text`, remove it, or insert `text` after it. */
  kind: 'replace' | 'remove' | 'insert';
  text: string;
}

export interface GrammarFinding {
  start: number;
  end: number;
  /** The checker's rule, by the name the settings use to switch it off. */
  rule: string;
  /** The checker's kind of finding ("Agreement", "Repetition", "Style", …). */
  kind: string;
  message: string;
  /** The text the finding is about, as it stood when checked. */
  problem: string;
  suggestions: GrammarSuggestion[];
}

export type ToWorker =
  | { type: 'configure'; dialect: GrammarDialect; rulesOff: string[] }
  | { type: 'check'; id: number; texts: string[] };

export type FromWorker =
  | { type: 'checked'; id: number; findings: GrammarFinding[][] }
  | { type: 'failed'; id: number | null; message: string };
