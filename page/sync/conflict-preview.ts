// How a conflict is put before the writer: the dialog's title, the sentence that names the
// record, and each version in full as text the word difference can compare.

export function conflictTitle(position: number, count: number): string {
  return count > 1 ? `Sync Conflict (${position + 1} of ${count})` : 'Sync Conflict';
}

/** The position kept when the list changes: the same, or the last entry when past the end. */
export function clampPosition(position: number, count: number): number {
  return Math.max(0, Math.min(position, count - 1));
}

/** What names a conflict: the core sends the kind and titles; a row without a kind is a "record". */
export interface ConflictNames {
  table: string;
  kind?: string;
  title?: string;
  chapterTitle?: string;
  storyTitle?: string;
}

/** A piece of the naming sentence; the record's own names are shown in bold. */
export interface NamePiece {
  text: string;
  strong?: boolean;
}

export function conflictSentence(c: ConflictNames): NamePiece[] {
  const kind = c.kind || 'record';
  const pieces: NamePiece[] = [{ text: `The ${kind} ` }];
  pieces.push(c.title ? { text: c.title, strong: true } : { text: '(untitled)' });
  if (c.chapterTitle) pieces.push({ text: ' in chapter ' }, { text: c.chapterTitle, strong: true });
  if (c.storyTitle) pieces.push({ text: ' of ' }, { text: c.storyTitle, strong: true });
  pieces.push({ text: ' was edited on two devices. Choose which version to keep.' });
  return pieces;
}

/** A scene's or note's HTML as text, a blank line between paragraphs. */
export function htmlText(html: string): string {
  const broken = html.replace(/<br\s*\/?>/gi, '\n').replace(/<\/(p|h[1-6]|li|blockquote|pre|div)>/gi, '$&\n\n');
  const text = new DOMParser().parseFromString(broken, 'text/html').body.textContent ?? '';
  return text
    .replace(/\u00a0/g, ' ')
    .replace(/[ \t]+\n/g, '\n')
    .replace(/\n{3,}/g, '\n\n')
    .trim();
}

// The fields a writer reads, in this order, with their labels. Ids, positions, counts, pictures
// and the sync bookkeeping are left out: nobody decides by them.
const fieldLabels: [string, string][] = [
  ['title', 'Title'],
  ['name', 'Name'],
  ['role', 'Role'],
  ['type', 'Type'],
  ['category', 'Category'],
  ['genre', 'Genre'],
  ['status', 'Status'],
  ['target_words', 'Target words'],
  ['tags', 'Tags'],
  ['archived', 'Archived'],
  ['mood', 'Mood'],
  ['timeline_date', 'Timeline date'],
  ['synopsis', 'Synopsis'],
  ['description', 'Description'],
  ['personality', 'Personality'],
  ['backstory', 'Backstory'],
  ['notes', 'Notes'],
];

function fieldValue(key: string, value: unknown): string {
  if (value === null || value === undefined) return '';
  if (key === 'archived') return value === true || value === 1 ? 'yes' : 'no';
  if (key === 'tags') {
    try {
      const list = typeof value === 'string' ? JSON.parse(value) : value;
      if (Array.isArray(list)) return list.join(', ');
    } catch {
      // Not a list: shown as stored.
    }
  }
  return String(value);
}

/**
 * One version in full: its labelled fields, then its text. For a row with text (a scene, a world
 * note) only the fields that differ from the other version are listed, since the text is what
 * the writer compares; for any other row every field with a value is.
 */
export function versionText(row: Record<string, unknown> | null | undefined, other: Record<string, unknown> | null | undefined): string {
  const mine = row ?? {};
  const theirs = other ?? {};
  const hasText = 'content' in mine || 'content' in theirs;
  const lines: string[] = [];
  for (const [key, label] of fieldLabels) {
    if (!(key in mine) && !(key in theirs)) continue;
    const value = fieldValue(key, mine[key]);
    if (hasText ? value === fieldValue(key, theirs[key]) : value === '') continue;
    lines.push(`${label}: ${value}`);
  }
  const body = typeof mine.content === 'string' ? htmlText(mine.content) : '';
  return [lines.join('\n'), body].filter((part) => part !== '').join('\n\n');
}
