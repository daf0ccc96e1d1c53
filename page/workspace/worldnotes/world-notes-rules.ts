// The World Notes panel's reading of the store: categories in plain character-code order and the
// notes of one category in the list's order.
import type { WorldNote } from '@/lib/records';

export const DEFAULT_CATEGORY = 'General';

export const categoryOf = (note: Pick<WorldNote, 'category'>) => note.category ?? DEFAULT_CATEGORY;

/** Compares by Unicode code point, as the database compares UTF-8 text (capitals first). */
export function byCodePoint(a: string, b: string): number {
  const x = [...a];
  const y = [...b];
  for (let i = 0; i < Math.min(x.length, y.length); i++) {
    const d = x[i].codePointAt(0)! - y[i].codePointAt(0)!;
    if (d) return d;
  }
  return x.length - y.length;
}

export function categoriesOf(notes: WorldNote[]): string[] {
  return [...new Set(notes.map(categoryOf))].sort(byCodePoint);
}

export function notesIn(notes: WorldNote[], category: string): WorldNote[] {
  return notes.filter((n) => categoryOf(n) === category);
}

/** The category to show after `deleted` is gone: the first other one, or "General". */
export function categoryAfterDeleting(categories: string[], deleted: string): string {
  return categories.find((c) => c !== deleted) ?? DEFAULT_CATEGORY;
}

export function deleteCategoryQuestion(category: string, count: number): string {
  return `Delete category "${category}" and its ${count} note(s)?`;
}
