// The story's own fields on the page: reading the stored JSON texts, the editors' values, and the
// list the field-set dialog sends (the core assigns ids to new fields and clears the values of
// removed ones).
import type { BibleField, BibleFieldKind } from '@/lib/records';

export const FIELD_KINDS: Array<{ value: BibleFieldKind; label: string }> = [
  { value: 'short_text', label: 'Short text' },
  { value: 'long_text', label: 'Long text' },
  { value: 'number', label: 'Number' },
  { value: 'date', label: 'Date' },
  { value: 'choice', label: 'Choice from a list' },
];

function parsed(text: string | undefined, fallback: unknown): unknown {
  if (!text) return fallback;
  try {
    return JSON.parse(text);
  } catch {
    return fallback;
  }
}

/** A story's stored field list; nothing readable is no fields. */
export function readFields(text: string | undefined): BibleField[] {
  const list = parsed(text, []);
  if (!Array.isArray(list)) return [];
  return list.filter((f): f is BibleField => !!f && typeof f.id === 'string' && typeof f.name === 'string');
}

export type FieldValues = Record<string, string | number | null>;

export function readValues(text: string | undefined): FieldValues {
  const values = parsed(text, {});
  return values && typeof values === 'object' && !Array.isArray(values) ? (values as FieldValues) : {};
}

/** The editor's typed texts as stored values: numbers as numbers, empty texts left out. */
export function valuesText(fields: BibleField[], typed: Record<string, string>, kept: FieldValues): string {
  const out: FieldValues = { ...kept };
  for (const f of fields) {
    const text = typed[f.id] ?? '';
    if (text.trim() === '') {
      delete out[f.id];
    } else if (f.kind === 'number') {
      const n = Number(text);
      out[f.id] = Number.isFinite(n) ? n : text;
    } else {
      out[f.id] = text;
    }
  }
  return JSON.stringify(out);
}

/** A value as the editor's input shows it. */
export function shownValue(value: unknown): string {
  if (value === null || value === undefined) return '';
  return String(value);
}

/** A field being edited in the field-set dialog: options as one comma-separated text. */
export interface DraftField {
  id?: string;
  name: string;
  kind: BibleFieldKind;
  options: string;
}

export function toDraft(f: BibleField): DraftField {
  return { id: f.id, name: f.name, kind: f.kind, options: f.options.join(', ') };
}

export function fromDrafts(drafts: DraftField[]): Array<Partial<BibleField>> {
  return drafts.map((d) => ({
    ...(d.id ? { id: d.id } : {}),
    name: d.name.trim(),
    kind: d.kind,
    options: d.kind === 'choice' ? d.options.split(',').map((o) => o.trim()).filter(Boolean) : [],
  }));
}

/** The fields the saved list no longer has: those whose values a save clears. */
export function removedFields(before: BibleField[], drafts: DraftField[]): BibleField[] {
  return before.filter((f) => !drafts.some((d) => d.id === f.id));
}

/** Moves the draft at `from` one place up (-1) or down (+1). */
export function moved<T>(list: T[], from: number, step: -1 | 1): T[] {
  const to = from + step;
  if (to < 0 || to >= list.length) return list;
  const out = list.slice();
  [out[from], out[to]] = [out[to], out[from]];
  return out;
}
