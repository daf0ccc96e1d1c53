// The grammar checker, in a worker of its own so that checking never runs on the typing path.
// The checker is WebAssembly shipped inside this worker's script (no network): the window's
// engine cannot fetch the program's own velnor:// files, but it loads its scripts, so the binary
// travels in the script as a data: address. It is compiled on the first message, which takes
// about a second, and kept for the window's life.
import { Dialect, LocalLinter, SuggestionKind, type Lint } from 'harper.js';
import { binaryInlined as binary } from 'harper.js/binaryInlined';
import type { FromWorker, GrammarDialect, GrammarFinding, GrammarSuggestion, ToWorker } from './protocol';

// Spelling is the window's own checker's work (with the writer's dictionaries); the grammar
// checker's spelling rules would underline the same words twice, in another colour.
const SPELLING_RULES = ['SpellCheck', 'Misspell'];

let linter: LocalLinter | null = null;
let dialect: GrammarDialect = 'American';
let rulesOff: string[] = [];
let configured: Promise<void> = Promise.resolve();

function post(message: FromWorker) {
  (self as unknown as Worker).postMessage(message);
}

async function configure(next: GrammarDialect, off: string[]) {
  if (!linter || next !== dialect) {
    void linter?.dispose();
    linter = new LocalLinter({ binary, dialect: Dialect[next] });
    dialect = next;
  }
  rulesOff = off;
  const config = await linter.getLintConfig();
  for (const rule of Object.keys(config)) config[rule] = null; // the checker's own default
  for (const rule of [...SPELLING_RULES, ...rulesOff]) if (rule in config) config[rule] = false;
  await linter.setLintConfig(config);
}

function suggestionOf(kind: SuggestionKind, text: string): GrammarSuggestion {
  if (kind === SuggestionKind.Remove) return { kind: 'remove', text: '' };
  if (kind === SuggestionKind.InsertAfter) return { kind: 'insert', text };
  return { kind: 'replace', text };
}

// The checker may offer one word twice, once with a straight and once with a curly apostrophe;
// the writer sees it once, as it came first.
function distinct(suggestions: GrammarSuggestion[]): GrammarSuggestion[] {
  const seen = new Set<string>();
  return suggestions.filter((s) => {
    const key = `${s.kind}\u0000${s.text.replace(/[\u2018\u2019]/g, "'")}`;
    if (seen.has(key)) return false;
    seen.add(key);
    return true;
  });
}

// Reads a finding out of the checker's memory and hands that memory back.
function findingOf(rule: string, lint: Lint): GrammarFinding {
  const span = lint.span();
  const finding: GrammarFinding = {
    start: span.start,
    end: span.end,
    rule,
    kind: lint.lint_kind(),
    message: lint.message(),
    problem: lint.get_problem_text(),
    suggestions: distinct(
      lint.suggestions().map((s) => {
        const out = suggestionOf(s.kind(), s.get_replacement_text());
        s.free();
        return out;
      }),
    ),
  };
  span.free();
  lint.free();
  return finding;
}

async function check(text: string): Promise<GrammarFinding[]> {
  if (!linter) await configure(dialect, rulesOff);
  const byRule = await linter!.organizedLints(text, { language: 'plaintext' });
  const findings: GrammarFinding[] = [];
  for (const [rule, lints] of Object.entries(byRule)) {
    for (const lint of lints) {
      const finding = findingOf(rule, lint);
      if (finding.kind !== 'Spelling' && finding.end > finding.start) findings.push(finding);
    }
  }
  return findings.sort((a, b) => a.start - b.start);
}

self.onmessage = (event: MessageEvent<ToWorker>) => {
  const message = event.data;
  if (message.type === 'configure') {
    configured = configured.then(() => configure(message.dialect, message.rulesOff)).catch((error: Error) => {
      post({ type: 'failed', id: null, message: String(error?.message ?? error) });
    });
    return;
  }
  configured = configured.then(async () => {
    try {
      const findings: GrammarFinding[][] = [];
      for (const text of message.texts) findings.push(await check(text));
      post({ type: 'checked', id: message.id, findings });
    } catch (error) {
      post({ type: 'failed', id: message.id, message: String((error as Error)?.message ?? error) });
    }
  });
};
