import { Trash2 } from 'lucide-react';
import { useState } from 'react';
import type { Character, Relationship } from '@/lib/records';
import { bible, useBible } from '@/lib/stores';
import { Button, IconButton, Select, TextField, confirmThen, reportFailure } from '@/ui';
import { RELATIONSHIP_KINDS } from './relationship-kinds';

const OWN = '__own__';

/** The relationships of one character, whichever end it is, and a row to add one. */
export function CharacterRelationships({ storyId, character }: { storyId: string; character: Character }) {
  const characters = useBible((s) => s.characters);
  const relationships = useBible((s) => s.relationships);
  const mine = relationships.filter((r) => r.from_character_id === character.id || r.to_character_id === character.id);
  const others = characters.filter((c) => c.id !== character.id);
  const nameOf = (id: string) => characters.find((c) => c.id === id)?.name ?? 'Unknown character';
  const otherEnd = (r: Relationship) => (r.from_character_id === character.id ? r.to_character_id : r.from_character_id);

  const [other, setOther] = useState('');
  const [kind, setKind] = useState<string>('friend');
  const [ownKind, setOwnKind] = useState('');
  const [note, setNote] = useState('');

  const add = async () => {
    const k = kind === OWN ? ownKind.trim() : kind;
    if (!other || !k) return;
    await bible
      .createRelationship(storyId, { from_character_id: character.id, to_character_id: other, kind: k, note: note.trim() })
      .then(() => {
        setOther('');
        setNote('');
        setOwnKind('');
      }, reportFailure('Adding the relationship'));
  };

  return (
    <section className="flex flex-col gap-2 border-t border-gray-200 pt-3 dark:border-gray-700" data-testid="character-relationships" aria-label="Relationships">
      <h3 className="text-xs font-semibold uppercase tracking-wide text-gray-500 dark:text-gray-400">Relationships</h3>
      {mine.length === 0 ? (
        <p className="text-xs text-gray-500 dark:text-gray-400">No relationships yet.</p>
      ) : (
        <ul className="flex flex-col gap-1">
          {mine.map((r) => (
            <li key={r.id} className="flex items-center gap-2 text-sm" data-testid="relationship-entry">
              <span className="font-medium text-gray-900 dark:text-gray-100">{nameOf(otherEnd(r))}</span>
              <span className="rounded bg-gray-100 px-1.5 text-xs text-gray-700 dark:bg-gray-700 dark:text-gray-200">{r.kind}</span>
              {r.note && <span className="truncate text-xs text-gray-500 dark:text-gray-400">{r.note}</span>}
              <IconButton
                tooltip="Remove relationship"
                className="ml-auto"
                onClick={() => void confirmThen(`Remove the relationship with "${nameOf(otherEnd(r))}"?`, () => bible.deleteRelationship(r.id)).catch(reportFailure('Removing the relationship'))}
              >
                <Trash2 size={14} />
              </IconButton>
            </li>
          ))}
        </ul>
      )}
      {others.length > 0 && (
        <div className="flex flex-wrap items-end gap-2">
          <Select
            label="With"
            value={other}
            onChange={(e) => setOther(e.target.value)}
            options={[{ value: '', label: 'Choose a character…' }, ...others.map((c) => ({ value: c.id, label: c.name }))]}
            data-testid="relationship-other"
          />
          <Select
            label="Kind"
            value={kind}
            onChange={(e) => setKind(e.target.value)}
            options={[...RELATIONSHIP_KINDS.map((k) => ({ value: k, label: k })), { value: OWN, label: 'Other…' }]}
            data-testid="relationship-kind"
          />
          {kind === OWN && <TextField label="Own kind" value={ownKind} onChange={(e) => setOwnKind(e.target.value)} data-testid="relationship-own-kind" />}
          <TextField label="Note" wrapperClassName="flex-1" value={note} onChange={(e) => setNote(e.target.value)} data-testid="relationship-note" />
          <Button variant="ghost" onClick={() => void add()} disabled={!other} data-testid="relationship-add">
            Add
          </Button>
        </div>
      )}
    </section>
  );
}
