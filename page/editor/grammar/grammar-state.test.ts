import { describe, expect, it } from 'vitest';
import { EditorState, Plugin, TextSelection } from '@tiptap/pm/state';
import { sceneSchema } from '../extensions';
import { applyGrammar, dirtyBlocksBetween, findingsBetween, grammarKey, initialGrammarState, type GrammarMeta, type GrammarState } from './grammar-state';
import type { GrammarFinding } from './protocol';

const schema = sceneSchema();
const plugin = new Plugin<GrammarState>({
  key: grammarKey,
  state: { init: (_c, state) => initialGrammarState(state, true), apply: (tr, value) => applyGrammar(tr, value) },
});

function stateOf(...paragraphs: string[]) {
  const doc = schema.node(
    'doc',
    null,
    paragraphs.map((text) => schema.node('paragraph', null, text ? [schema.text(text)] : [])),
  );
  return EditorState.create({ doc, plugins: [plugin] });
}

const their: GrammarFinding = {
  start: 0,
  end: 5,
  rule: 'TheirToThere',
  kind: 'Grammar',
  message: 'Did you mean `there`?',
  problem: 'Their',
  suggestions: [{ kind: 'replace', text: 'There' }],
};

const grammar = (state: EditorState) => grammarKey.getState(state)!;
const meta = (state: EditorState, m: GrammarMeta) => state.apply(state.tr.setMeta(grammarKey, m));
const drawn = (state: EditorState) =>
  findingsBetween(grammar(state), 0, state.doc.content.size).map((f) => state.doc.textBetween(f.from, f.to));
const waiting = (state: EditorState) => dirtyBlocksBetween(grammar(state), state.doc, 0, state.doc.content.size, 100).blocks;

// Sends every waiting paragraph and answers with `answers` (by paragraph text), as the checker would.
function checkAll(state: EditorState, answers: Record<string, GrammarFinding[]>) {
  const { blocks, ranges } = dirtyBlocksBetween(grammar(state), state.doc, 0, state.doc.content.size, 100);
  const texts = blocks.map((pos) => state.doc.nodeAt(pos)!.textContent);
  const sent = meta(state, { type: 'sent', blocks, ranges });
  return { sent, texts, answer: (s: EditorState) => meta(s, { type: 'checked', epoch: grammar(sent).epoch, blocks: texts.map((text) => ({ text, findings: answers[text] ?? [] })) }) };
}

function checked(...paragraphs: string[]) {
  const { sent, answer } = checkAll(stateOf(...paragraphs), { 'Their is a problem here.': [their] });
  return answer(sent);
}

// Position inside the first paragraph: 1 is before its first character.
const insertAt = (state: EditorState, pos: number, text: string) => state.apply(state.tr.insertText(text, pos));

describe('grammar findings through edits', () => {
  it('a new scene waits to be checked whole, and an answer draws its findings', () => {
    const state = stateOf('Their is a problem here.', 'All fine.');
    expect(waiting(state)).toEqual([0, 26]);
    const done = checked('Their is a problem here.', 'All fine.');
    expect(drawn(done)).toEqual(['Their']);
    expect(waiting(done)).toEqual([]);
  });

  it.each([
    ['typed right before it', 1, 'Oh. ', [], [0]],
    ['typed inside it', 3, 'x', [], [0]],
    ['typed right after it', 6, 's', [], [0]],
    ['typed after it, later in the sentence', 20, 'big ', ['Their'], [0]],
    ['typed in the next paragraph', 30, 'Quite ', ['Their'], [26]],
  ])('text %s: drawn %j, waiting %j', (_case, pos, text, expected, dirty) => {
    const edited = insertAt(checked('Their is a problem here.', 'All fine.'), pos as number, text as string);
    expect(drawn(edited)).toEqual(expected);
    expect(waiting(edited)).toEqual(dirty);
  });

  it('a finding whose words are deleted is gone', () => {
    const state = checked('Their is a problem here.');
    const edited = state.apply(state.tr.delete(1, 7));
    expect(drawn(edited)).toEqual([]);
    expect(edited.doc.textContent).toBe('is a problem here.');
  });

  it('an answer for a paragraph edited while it was checked is dropped, and the paragraph checked again', () => {
    const { sent, answer } = checkAll(stateOf('Their is a problem here.'), { 'Their is a problem here.': [their] });
    const edited = insertAt(sent, 3, 'x');
    const answered = answer(edited);
    expect(drawn(answered)).toEqual([]);
    expect(waiting(answered)).toEqual([0]);
  });

  it('an answer lands where its paragraph moved while it was checked', () => {
    const { sent, answer } = checkAll(stateOf('', 'Their is a problem here.'), { 'Their is a problem here.': [their] });
    const moved = insertAt(sent, 1, 'A new first line.');
    expect(drawn(answer(moved))).toEqual(['Their']);
  });

  it('an answer for a scene since replaced is dropped', () => {
    const { sent, texts } = checkAll(stateOf('Their is a problem here.'), {});
    const replaced = EditorState.create({ doc: sent.doc, plugins: [plugin] });
    const answered = meta(replaced, { type: 'checked', epoch: grammar(sent).epoch, blocks: texts.map((text) => ({ text, findings: [their] })) });
    expect(drawn(answered)).toEqual([]);
  });

  it('hiding a finding removes it, and switching checking off clears everything', () => {
    const state = checked('Their is a problem here.');
    expect(drawn(meta(state, { type: 'hide', matches: (f) => f.rule === 'TheirToThere' }))).toEqual([]);
    const off = meta(state, { type: 'activate', active: false });
    expect(drawn(off)).toEqual([]);
    expect(waiting(off)).toEqual([]);
    const typed = off.apply(off.tr.setSelection(TextSelection.create(off.doc, 2)).insertText('x'));
    expect(waiting(typed)).toEqual([]);
    expect(waiting(meta(typed, { type: 'activate', active: true }))).toEqual([0]);
  });
});
