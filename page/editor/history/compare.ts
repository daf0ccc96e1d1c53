// A version compared with the current text: both as plain text (blocks a blank line apart), and
// the words removed from the version and added in the current text.
import type { Node as PMNode, Schema } from '@tiptap/pm/model';
import { diffSide, wordDiff } from '@/lib/word-diff';
import { parseContent } from '../content-format';

export interface ComparedSides {
  version: { text: string; changed: boolean }[];
  current: { text: string; changed: boolean }[];
}

export function docText(doc: PMNode): string {
  return doc.textBetween(0, doc.content.size, '\n\n', '\n');
}

export function sceneText(html: string, schema: Schema): string {
  return docText(parseContent(html, schema));
}

/** `current` is the editor's live document, or a stored text. */
export function compareVersions(versionHtml: string, current: PMNode | string, schema: Schema): ComparedSides {
  const currentText = typeof current === 'string' ? sceneText(current, schema) : docText(current);
  const parts = wordDiff(sceneText(versionHtml, schema), currentText);
  return { version: diffSide(parts, 'before'), current: diffSide(parts, 'after') };
}
