// What the editor knows of the grammar checker's findings in the open scene, kept as the
// editor's own plugin state so that every edit maps it: findings move with their text, a finding
// whose text an edit touches is dropped at once (its paragraph is checked again after the
// pause), and the paragraphs not checked since their last change are marked for checking.
// Nothing here is stored in the scene's text.
import type { Node as ProseNode } from '@tiptap/pm/model';
import { PluginKey, type EditorState, type Transaction } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';
import type { GrammarFinding } from './protocol';

export const grammarKey = new PluginKey<GrammarState>('grammar');

export interface GrammarState {
  /** Inline decorations drawing the findings; each one carries its finding. */
  findings: DecorationSet;
  /** A point at the start of each paragraph that waits to be checked (never drawn). */
  dirty: DecorationSet;
  /** Whether checking is on for this scene. */
  active: boolean;
  /** The paragraphs sent to the checker and not answered yet, mapped through every edit. */
  inFlight: number[];
  /** Made anew with the state, so that an answer for a scene since replaced is known stale. */
  epoch: object;
}

/** A checked paragraph's findings, with the text it was checked as. */
export interface CheckedBlock {
  text: string;
  findings: GrammarFinding[];
}

export type GrammarMeta =
  | { type: 'activate'; active: boolean }
  | { type: 'sent'; blocks: number[]; ranges: Array<[number, number]> }
  | { type: 'checked'; epoch: object; blocks: CheckedBlock[] }
  | { type: 'hide'; matches: (finding: GrammarFinding) => boolean }
  | { type: 'recheck' };

export interface FindingMark {
  finding: GrammarFinding;
}

/** A paragraph's text as the checker reads it: one character for every position inside it. */
export function blockText(block: ProseNode): string {
  return block.textBetween(0, block.content.size, undefined, '\n');
}

function dirtyMark(pos: number): Decoration {
  return Decoration.widget(pos, () => document.createElement('span'), { dirty: true, side: -1 });
}

// Marks every paragraph meeting [from, to] as waiting to be checked.
function markDirty(doc: ProseNode, dirty: DecorationSet, from: number, to: number): DecorationSet {
  const marks: Decoration[] = [];
  doc.nodesBetween(Math.max(0, from), Math.min(doc.content.size, to), (node, pos) => {
    if (!node.isTextblock) return true;
    if (dirty.find(pos + 1, pos + 1).length === 0) marks.push(dirtyMark(pos + 1));
    return false;
  });
  return marks.length ? dirty.add(doc, marks) : dirty;
}

function everything(doc: ProseNode, active: boolean): GrammarState {
  return {
    findings: DecorationSet.empty,
    dirty: active ? markDirty(doc, DecorationSet.empty, 0, doc.content.size) : DecorationSet.empty,
    active,
    inFlight: [],
    epoch: {},
  };
}

export function initialGrammarState(state: EditorState, active: boolean): GrammarState {
  return everything(state.doc, active);
}

/** The ranges an edit changed, in the coordinates of the document it left. */
export function changedRanges(tr: Transaction): Array<[number, number]> {
  const ranges: Array<[number, number]> = [];
  tr.mapping.maps.forEach((map, index) => {
    const after = tr.mapping.slice(index + 1);
    map.forEach((_oldStart, _oldEnd, newStart, newEnd) => {
      ranges.push([after.map(newStart, -1), after.map(newEnd, 1)]);
    });
  });
  return ranges;
}

/** The finding decorations for one checked paragraph that starts at `pos`. */
export function findingDecorations(pos: number, findings: GrammarFinding[]): Decoration[] {
  return findings.map((finding) =>
    Decoration.inline(
      pos + 1 + finding.start,
      pos + 1 + finding.end,
      { class: 'velnor-grammar', 'data-grammar-rule': finding.rule, 'data-grammar-kind': finding.kind },
      { finding, inclusiveStart: false, inclusiveEnd: false } as FindingMark,
    ),
  );
}

export function applyGrammar(tr: Transaction, value: GrammarState): GrammarState {
  const meta = tr.getMeta(grammarKey) as GrammarMeta | undefined;
  let { findings, dirty, inFlight } = value;
  const { active, epoch } = value;
  const doc = tr.doc;

  if (tr.docChanged) {
    findings = findings.map(tr.mapping, doc);
    dirty = dirty.map(tr.mapping, doc);
    // Text typed just before a paragraph sent for checking leaves the paragraph after it.
    if (inFlight.length) inFlight = inFlight.map((pos) => tr.mapping.map(pos, 1));
    for (const [from, to] of changedRanges(tr)) {
      // A finding that the edit touches (even at its edge) no longer says what it said.
      const touched = findings.find(from, to).filter((d) => d.from <= to && d.to >= from);
      if (touched.length) findings = findings.remove(touched);
      if (active) dirty = markDirty(doc, dirty, from, to);
    }
  }
  const next = (): GrammarState =>
    findings === value.findings && dirty === value.dirty && inFlight === value.inFlight
      ? value
      : { findings, dirty, active, inFlight, epoch };
  if (!meta) return next();

  switch (meta.type) {
    case 'activate':
      return meta.active === active ? next() : everything(doc, meta.active);
    case 'recheck':
      return everything(doc, active);
    case 'sent': {
      dirty = dirty.remove(meta.ranges.flatMap(([from, to]) => dirty.find(from, to)));
      inFlight = meta.blocks;
      return next();
    }
    case 'hide': {
      findings = findings.remove(findings.find(undefined, undefined, (held) => meta.matches((held as FindingMark).finding)));
      return next();
    }
    case 'checked': {
      if (meta.epoch !== epoch || !active) return next();
      meta.blocks.forEach((block, i) => {
        const pos = inFlight[i];
        const node = pos !== undefined && pos >= 0 && pos < doc.content.size ? doc.nodeAt(pos) : null;
        // Edited since it was sent: the edit marked it again, and this answer is stale.
        if (!node?.isTextblock || blockText(node) !== block.text) return;
        findings = findings.remove(findings.find(pos + 1, pos + node.nodeSize - 1));
        findings = findings.add(doc, findingDecorations(pos, block.findings));
      });
      inFlight = [];
      return next();
    }
  }
  return next();
}

/** The findings drawn between two positions, in document order. */
export function findingsBetween(state: GrammarState, from: number, to: number): Array<{ from: number; to: number; finding: GrammarFinding }> {
  return state.findings
    .find(from, to)
    .map((d) => ({ from: d.from, to: d.to, finding: (d.spec as FindingMark).finding }))
    .sort((a, b) => a.from - b.from);
}

/**
 * The paragraphs waiting to be checked between two positions, in order, at most `limit`: each
 * one's position, and the ranges whose marks sending them clears (a mark an edit left outside any
 * paragraph is cleared with them).
 */
export function dirtyBlocksBetween(
  state: GrammarState,
  doc: ProseNode,
  from: number,
  to: number,
  limit: number,
): { blocks: number[]; ranges: Array<[number, number]> } {
  const blocks: number[] = [];
  const ranges: Array<[number, number]> = [];
  for (const mark of state.dirty.find(from, to).sort((a, b) => a.from - b.from)) {
    if (blocks.length >= limit) break;
    const $pos = doc.resolve(Math.min(mark.from, doc.content.size));
    if (!$pos.parent.isTextblock || $pos.depth < 1) {
      ranges.push([mark.from, mark.from]);
      continue;
    }
    const start = $pos.before($pos.depth);
    if (blocks[blocks.length - 1] === start) continue;
    blocks.push(start);
    ranges.push([start, start + $pos.parent.nodeSize]);
  }
  return { blocks, ranges };
}
