import { useEffect, useState, type FormEvent, type ReactNode } from 'react';
import type { BibleField } from '@/lib/records';
import { Button, Modal, Select, TextArea, TextField } from '@/ui';
import type { Choice, FormValues } from './bible-rules';
import { ImagePicker } from './ImagePicker';
import { OwnFieldInputs } from './OwnFieldInputs';
import { readValues, shownValue, valuesText } from './own-fields';

export interface EditorLayout {
  /** The drop-down beside the name: its field, label and choices. */
  choice: { key: string; label: string; choices: Choice[] };
  imageLabel?: string;
  texts: Array<{ key: string; label: string; rows: number }>;
}

type Stored = { name: string; image: string | null; field_values?: string };

const NO_FIELDS: BibleField[] = [];

/**
 * The character and location editor. It opens filled from `record` (or empty for a new one);
 * saving with a blank name or a failing store call keeps it open with what was typed.
 */
export function RecordEditor({
  open,
  title,
  layout,
  record,
  toFields,
  onSave,
  onClose,
  ownFields = NO_FIELDS,
  after,
}: {
  open: boolean;
  title: string;
  layout: EditorLayout;
  record: Stored | null;
  toFields: (form: FormValues, image: string | null) => Record<string, unknown> | null;
  onSave: (fields: Record<string, unknown>) => Promise<unknown>;
  onClose: () => void;
  /** The story's own fields, shown after the fixed ones. */
  ownFields?: BibleField[];
  /** What the editor shows below the fields (a character's relationships). */
  after?: ReactNode;
}) {
  const [form, setForm] = useState<FormValues>({ name: '' });
  const [own, setOwn] = useState<Record<string, string>>({});
  const [image, setImage] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);

  // Whenever it opens, the fields take the record's values or are emptied.
  useEffect(() => {
    if (!open) return;
    const values: FormValues = { name: record?.name ?? '' };
    for (const key of [layout.choice.key, ...layout.texts.map((t) => t.key)]) {
      const value = record ? (record as unknown as Record<string, unknown>)[key] : undefined;
      values[key] = typeof value === 'string' ? value : '';
    }
    setForm(values);
    const stored = readValues(record?.field_values);
    setOwn(Object.fromEntries(Object.entries(stored).map(([id, v]) => [id, shownValue(v)])));
    setImage(record?.image ?? null);
    setSaving(false);
  }, [open, record, layout]);

  const set = (key: string) => (event: { target: { value: string } }) =>
    setForm((f) => ({ ...f, [key]: event.target.value }));

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const fixed = toFields(form, image);
    if (!fixed) return;
    // Values of fields this story no longer has are kept as they are; the core clears them.
    const fields = ownFields.length > 0 || record?.field_values ? { ...fixed, field_values: valuesText(ownFields, own, readValues(record?.field_values)) } : fixed;
    setSaving(true);
    try {
      await onSave(fields);
      onClose();
    } catch (error) {
      console.error('[story-bible]', (error as Error).message);
    } finally {
      setSaving(false);
    }
  };

  return (
    <Modal open={open} onClose={onClose} title={title} width={512}>
      <form onSubmit={submit} className="flex flex-col gap-4" data-testid="bible-editor">
        <div className="grid grid-cols-2 gap-3">
          <TextField label="Name" required autoFocus value={form.name} onChange={set('name')} data-testid="editor-name" />
          <Select
            label={layout.choice.label}
            value={form[layout.choice.key] ?? ''}
            onChange={set(layout.choice.key)}
            options={layout.choice.choices.map((c) => ({ value: c.value ?? '', label: c.label }))}
            data-testid="editor-choice"
          />
        </div>
        <ImagePicker label={layout.imageLabel} value={image} onChange={setImage} />
        {layout.texts.map((t) => (
          <TextArea key={t.key} label={t.label} rows={t.rows} value={form[t.key] ?? ''} onChange={set(t.key)} />
        ))}
        <OwnFieldInputs fields={ownFields} values={own} onChange={(id, value) => setOwn((o) => ({ ...o, [id]: value }))} />
        {after}
        <div className="flex justify-end gap-2 pt-1">
          <Button variant="ghost" onClick={onClose}>
            Cancel
          </Button>
          <Button type="submit" variant="primary" loading={saving} data-testid="editor-submit">
            {record ? 'Save' : 'Create'}
          </Button>
        </div>
      </form>
    </Modal>
  );
}
