import type { BibleField } from '@/lib/records';
import { Select, TextArea, TextField } from '@/ui';

/** The story's own fields in an editor, after the fixed ones, in the story's order. */
export function OwnFieldInputs({
  fields,
  values,
  onChange,
}: {
  fields: BibleField[];
  values: Record<string, string>;
  onChange: (id: string, value: string) => void;
}) {
  if (fields.length === 0) return null;
  return (
    <div className="flex flex-col gap-3 border-t border-gray-200 pt-3 dark:border-gray-700" data-testid="own-fields">
      <h3 className="text-xs font-semibold uppercase tracking-wide text-gray-600 dark:text-gray-400">This story's fields</h3>
      {fields.map((f) => {
        const value = values[f.id] ?? '';
        const set = (e: { target: { value: string } }) => onChange(f.id, e.target.value);
        const common = { label: f.name, value, onChange: set, 'data-testid': `own-field-${f.name}` };
        if (f.kind === 'long_text') return <TextArea key={f.id} rows={2} {...common} />;
        if (f.kind === 'choice')
          return (
            <Select
              key={f.id}
              {...common}
              options={[{ value: '', label: 'None' }, ...f.options.map((o) => ({ value: o, label: o })),
                // A value a renamed option left behind stays visible until changed.
                ...(value && !f.options.includes(value) ? [{ value, label: value }] : [])]}
            />
          );
        return <TextField key={f.id} type={f.kind === 'number' ? 'number' : f.kind === 'date' ? 'date' : 'text'} {...common} />;
      })}
    </div>
  );
}
