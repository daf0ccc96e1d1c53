import { ArrowDown, ArrowUp, Plus, Trash2 } from 'lucide-react';
import { useEffect, useState } from 'react';
import { call } from '@/lib/bridge';
import type { BibleField, BibleTemplate } from '@/lib/records';
import { bible } from '@/lib/stores';
import { Button, IconButton, Modal, Select, TextField, reportFailure } from '@/ui';
import { FIELD_KINDS, fromDrafts, moved, removedFields, toDraft, type DraftField } from './own-fields';

/**
 * The story's own fields for characters or locations: add, rename, reorder, remove; or take a
 * template's set, or keep this story's set as a template. Removing asks first (the values go).
 */
export function FieldsDialog({
  open,
  storyId,
  table,
  fields,
  onClose,
}: {
  open: boolean;
  storyId: string;
  table: 'characters' | 'locations';
  fields: BibleField[];
  onClose: () => void;
}) {
  const [drafts, setDrafts] = useState<DraftField[]>([]);
  const [templates, setTemplates] = useState<BibleTemplate[]>([]);
  const [template, setTemplate] = useState('');
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    if (!open) return;
    setDrafts(fields.map(toDraft));
    call('bible.templates').then(setTemplates, reportFailure('Reading the templates'));
  }, [open, fields]);

  const change = (at: number, patch: Partial<DraftField>) => setDrafts((d) => d.map((f, i) => (i === at ? { ...f, ...patch } : f)));

  const save = async () => {
    const gone = removedFields(fields, drafts);
    if (gone.length > 0) {
      const names = gone.map((f) => `"${f.name}"`).join(', ');
      const ok = await call('dialog.confirm', { message: `Remove ${names}? Its values are cleared from every ${table === 'characters' ? 'character' : 'location'}.` });
      if (!ok) return;
    }
    setSaving(true);
    try {
      await bible.setFields(storyId, table, fromDrafts(drafts));
      onClose();
    } catch (error) {
      reportFailure('Saving the fields')(error);
    } finally {
      setSaving(false);
    }
  };

  const useTemplate = async () => {
    if (!template) return;
    const ok = await call('dialog.confirm', { message: 'Replace this story\'s fields with the template\'s? Values of fields that go are cleared.' });
    if (!ok) return;
    await bible.applyTemplate(storyId, template).then(onClose, reportFailure('Using the template'));
  };

  // The chosen template takes the fields shown here for this kind of record; its other list stays.
  const updateTemplate = async () => {
    const t = templates.find((x) => x.id === template);
    if (!t) return;
    const ok = await call('dialog.confirm', { message: `Replace the ${table === 'characters' ? 'character' : 'location'} fields of "${t.name}" with these?` });
    if (!ok) return;
    const key = table === 'characters' ? 'character_fields' : 'location_fields';
    const fields = fromDrafts(drafts).map(({ id: _id, ...rest }) => rest) as BibleTemplate['character_fields'];
    await bible.saveTemplate({ ...t, [key]: fields }).then((saved) => setTemplates((list) => list.map((x) => (x.id === saved.id ? saved : x))), reportFailure('Saving the template'));
  };

  const keepAsTemplate = async () => {
    const name = await call('dialog.prompt', { message: 'Template name:' });
    if (!name || !name.trim()) return;
    await bible.templateFromStory(storyId, name.trim()).then((t) => setTemplates((list) => [...list, t]), reportFailure('Saving the template'));
  };

  const label = table === 'characters' ? 'Character fields' : 'Location fields';
  return (
    <Modal open={open} onClose={onClose} title={label} width={640}>
      <div className="flex flex-col gap-3" data-testid="fields-dialog">
        {drafts.length === 0 && <p className="text-xs text-gray-500 dark:text-gray-400">No fields of your own yet.</p>}
        <ol className="flex flex-col gap-2">
          {drafts.map((d, i) => (
            <li key={d.id ?? `new-${i}`} className="flex items-end gap-2" data-testid="field-row">
              <TextField label="Field name" wrapperClassName="min-w-0 flex-1" value={d.name} onChange={(e) => change(i, { name: e.target.value })} data-testid="field-name" />
              <Select
                label="Kind"
                wrapperClassName="!w-40 shrink-0"
                value={d.kind}
                onChange={(e) => change(i, { kind: e.target.value as DraftField['kind'] })}
                options={FIELD_KINDS}
                data-testid="field-kind"
              />
              {d.kind === 'choice' && (
                <TextField label="Options (comma-separated)" wrapperClassName="!w-44 shrink-0" value={d.options} onChange={(e) => change(i, { options: e.target.value })} data-testid="field-options" />
              )}
              <IconButton tooltip="Move up" onClick={() => setDrafts((l) => moved(l, i, -1))} disabled={i === 0}>
                <ArrowUp size={14} />
              </IconButton>
              <IconButton tooltip="Move down" onClick={() => setDrafts((l) => moved(l, i, 1))} disabled={i === drafts.length - 1}>
                <ArrowDown size={14} />
              </IconButton>
              <IconButton tooltip="Remove field" onClick={() => setDrafts((l) => l.filter((_, j) => j !== i))} data-testid="field-remove">
                <Trash2 size={14} />
              </IconButton>
            </li>
          ))}
        </ol>
        <div>
          <Button variant="ghost" onClick={() => setDrafts((l) => [...l, { name: '', kind: 'short_text', options: '' }])} data-testid="field-add">
            <Plus size={14} /> Add field
          </Button>
        </div>
        <div className="flex flex-wrap items-end gap-2 border-t border-gray-200 pt-3 dark:border-gray-700">
          <Select
            label="Template"
            wrapperClassName="!w-auto min-w-[16rem] flex-1"
            value={template}
            onChange={(e) => setTemplate(e.target.value)}
            options={[{ value: '', label: 'Choose a template…' }, ...templates.map((t) => ({ value: t.id, label: t.name }))]}
            data-testid="template-choice"
          />
          <Button variant="ghost" onClick={() => void useTemplate()} disabled={!template} data-testid="template-use">
            Use template
          </Button>
          <Button variant="ghost" onClick={() => void updateTemplate()} disabled={!template} data-testid="template-update">
            Update template
          </Button>
          <Button variant="ghost" onClick={() => void keepAsTemplate()} data-testid="template-save">
            Save as template
          </Button>
        </div>
        <div className="flex justify-end gap-2 pt-1">
          <Button variant="ghost" onClick={onClose}>
            Cancel
          </Button>
          <Button variant="primary" loading={saving} onClick={() => void save()} data-testid="fields-save">
            Save fields
          </Button>
        </div>
      </div>
    </Modal>
  );
}
