import { Users } from 'lucide-react';
import { useState } from 'react';
import type { Character } from '@/lib/records';
import { bible, useBible, useLibrary } from '@/lib/stores';
import { Badge, confirmThen, reportFailure } from '@/ui';
import { BibleList } from './BibleList';
import { characterFields, ROLE_CHOICES, roleVariant } from './bible-rules';
import { BibleActions } from './BibleActions';
import { CharacterRelationships } from './CharacterRelationships';
import { RecordEditor, type EditorLayout } from './RecordEditor';
import { useStoryFields } from './use-story-fields';

const LAYOUT: EditorLayout = {
  choice: { key: 'role', label: 'Role', choices: ROLE_CHOICES },
  imageLabel: 'Portrait',
  texts: [
    { key: 'description', label: 'Physical Description', rows: 2 },
    { key: 'personality', label: 'Personality', rows: 2 },
    { key: 'backstory', label: 'Backstory', rows: 2 },
    { key: 'notes', label: 'Private Notes', rows: 2 },
  ],
};

/** The story's characters, in the store's order, with their editor. */
export function CharactersPanel() {
  const storyId = useLibrary((s) => s.activeStoryId);
  const characters = useBible((s) => s.characters);
  const [editing, setEditing] = useState<Character | 'new' | null>(null);
  const ownFields = useStoryFields('characters');
  if (!storyId) return null;

  // The record as the store holds it now, so the editor follows relationships added meanwhile.
  const record = editing && editing !== 'new' ? characters.find((c) => c.id === editing.id) ?? editing : null;
  return (
    <>
      <BibleList
        testId="panel-characters"
        icon={Users}
        title="Characters"
        addTooltip="Add character"
        emptyText="No characters yet."
        entries={characters.map((c) => ({
          id: c.id,
          name: c.name,
          image: c.image,
          description: c.description,
          badge: c.role ? (
            <Badge variant={roleVariant(c.role)} className="shrink-0 text-[10px]">
              {c.role}
            </Badge>
          ) : null,
        }))}
        actions={<BibleActions storyId={storyId} table="characters" fields={ownFields} />}
        onAdd={() => setEditing('new')}
        onEdit={(id) => setEditing(characters.find((c) => c.id === id) ?? null)}
        onDelete={(id) => {
          const c = characters.find((x) => x.id === id);
          if (c) void confirmThen(`Delete "${c.name}"?`, () => bible.deleteCharacter(c.id)).catch(
              reportFailure('Deleting the character'),
            );
        }}
      />
      <RecordEditor
        open={editing !== null}
        title={record ? 'Edit Character' : 'New Character'}
        layout={LAYOUT}
        record={record}
        toFields={characterFields}
        ownFields={ownFields}
        after={record ? <CharacterRelationships storyId={storyId} character={record} /> : null}
        onSave={(fields) =>
          record
            ? bible.updateCharacter(record.id, fields)
            : bible.createCharacter(storyId, fields as ReturnType<typeof characterFields> & object)
        }
        onClose={() => setEditing(null)}
      />
    </>
  );
}
