import { MapPin } from 'lucide-react';
import { useState } from 'react';
import type { Location } from '@/lib/records';
import { bible, useBible, useLibrary } from '@/lib/stores';
import { Badge, confirmThen, reportFailure } from '@/ui';
import { BibleList } from './BibleList';
import { LOCATION_TYPE_CHOICES, locationFields } from './bible-rules';
import { BibleActions } from './BibleActions';
import { RecordEditor, type EditorLayout } from './RecordEditor';
import { useStoryFields } from './use-story-fields';

const LAYOUT: EditorLayout = {
  choice: { key: 'type', label: 'Type', choices: LOCATION_TYPE_CHOICES },
  texts: [
    { key: 'description', label: 'Description', rows: 3 },
    { key: 'notes', label: 'Notes', rows: 2 },
  ],
};

/** The story's locations, in the store's order, with their editor. */
export function LocationsPanel() {
  const storyId = useLibrary((s) => s.activeStoryId);
  const locations = useBible((s) => s.locations);
  const [editing, setEditing] = useState<Location | 'new' | null>(null);
  const ownFields = useStoryFields('locations');
  if (!storyId) return null;

  const record = editing && editing !== 'new' ? editing : null;
  return (
    <>
      <BibleList
        testId="panel-locations"
        icon={MapPin}
        title="Locations"
        addTooltip="Add location"
        emptyText="No locations yet."
        entries={locations.map((l) => ({
          id: l.id,
          name: l.name,
          image: l.image,
          description: l.description,
          badge: l.type ? <Badge className="shrink-0 text-[10px]">{l.type}</Badge> : null,
        }))}
        actions={<BibleActions storyId={storyId} table="locations" fields={ownFields} />}
        onAdd={() => setEditing('new')}
        onEdit={(id) => setEditing(locations.find((l) => l.id === id) ?? null)}
        onDelete={(id) => {
          const l = locations.find((x) => x.id === id);
          if (l) void confirmThen(`Delete "${l.name}"?`, () => bible.deleteLocation(l.id)).catch(
              reportFailure('Deleting the location'),
            );
        }}
      />
      <RecordEditor
        open={editing !== null}
        title={record ? 'Edit Location' : 'New Location'}
        layout={LAYOUT}
        record={record}
        toFields={locationFields}
        ownFields={ownFields}
        onSave={(fields) =>
          record
            ? bible.updateLocation(record.id, fields)
            : bible.createLocation(storyId, fields as ReturnType<typeof locationFields> & object)
        }
        onClose={() => setEditing(null)}
      />
    </>
  );
}
