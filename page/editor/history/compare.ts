// A version compared with the current text: both as plain text (blocks a blank line apart), and
// the words removed from the version and added in the current text.
import type { Schema } from '@tiptap/pm/model';
import { diffSide, wordDiff } from '@/lib/word-diff';
import { parseContent } from '../content-format';

export interface ComparedSides {
  version: { text: string; changed: boolean }[];
  current: { text: string; changed: boolean }[];
}

export function sceneText(html: string, schema: Schema): string {
  const doc = parseContent(html, schema);
  return doc.textBetween(0, doc.content.size, '\n\n', '\n');
}

export function compareVersions(versionHtml: string, currentHtml: string, schema: Schema): ComparedSides {
  const parts = wordDiff(sceneText(versionHtml, schema), sceneText(currentHtml, schema));
  return { version: diffSide(parts, 'before'), current: diffSide(parts, 'after') };
}
