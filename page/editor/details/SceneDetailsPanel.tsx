// The open scene's details beside the text: point-of-view character and location (saved on
// choosing), mood, timeline marker and notes (saved on leaving the field). An empty text is
// stored as nothing. Typing not yet saved is written when the window closes or another scene
// opens, so it is never dropped.
import { useEffect, useRef, useState } from 'react';
import { onBeforeClose } from '@/lib/close-hooks';
import type { Scene, SceneFields } from '@/lib/records';
import { statusChoices } from '@/lib/scene-status';
import { library, useBible, useLibrary } from '@/lib/stores';
import { Select, TextArea, TextField } from '@/ui';

type TextKey = 'mood' | 'timeline_date' | 'notes';

function save(sceneId: string, fields: SceneFields): Promise<void> {
  // Failures are not shown on the panel; the console keeps them.
  return library.updateScene(sceneId, fields).then(
    () => undefined,
    (error: Error) => console.error('[scene-details]', error.message),
  );
}

const orNull = (text: string) => (text === '' ? null : text);

export function SceneDetailsPanel({ scene }: { scene: Scene }) {
  return (
    <aside
      data-testid="scene-details"
      aria-label="Scene details"
      className="velnor-scene-details w-64 shrink-0 overflow-y-auto border-l border-gray-200 p-4 dark:border-gray-800"
    >
      <h2 className="mb-3 text-[11px] font-semibold uppercase tracking-wider text-gray-400">Scene Details</h2>
      <div className="space-y-3">
        <ChoiceFields scene={scene} />
        <TextFields key={scene.id} scene={scene} />
      </div>
    </aside>
  );
}

function ChoiceFields({ scene }: { scene: Scene }) {
  const characters = useBible((s) => s.characters);
  const locations = useBible((s) => s.locations);
  const labels = useLibrary((s) => s.stories.find((x) => x.id === scene.story_id)?.scene_labels);
  const statuses = statusChoices({ scene_labels: labels });
  const ofStory = <T extends { story_id: string; id: string; name: string }>(list: T[]) =>
    list.filter((r) => r.story_id === scene.story_id);
  return (
    <>
      <Select
        label="Status"
        value={statuses.some((x) => x.id === scene.status) ? scene.status : 'to_do'}
        options={statuses.map((x) => ({ value: x.id, label: x.name }))}
        onChange={(event) => void save(scene.id, { status: event.target.value })}
        className="py-1.5 text-xs"
        data-testid="scene-status-choice"
      />
      <Choice
        label="POV Character"
        value={scene.pov_character_id}
        options={ofStory(characters)}
        onChoose={(id) => save(scene.id, { pov_character_id: id })}
      />
      <Choice
        label="Location"
        value={scene.location_id}
        options={ofStory(locations)}
        onChoose={(id) => save(scene.id, { location_id: id })}
      />
    </>
  );
}

function Choice({
  label,
  value,
  options,
  onChoose,
}: {
  label: string;
  value: string | null;
  options: { id: string; name: string }[];
  onChoose: (id: string | null) => void;
}) {
  const known = value === null || options.some((o) => o.id === value);
  const list = [{ value: '', label: 'None' }, ...options.map((o) => ({ value: o.id, label: o.name }))];
  // An id the story does not hold shows as an empty choice until another is picked.
  if (!known) list.push({ value: value!, label: '' });
  return (
    <Select
      label={label}
      value={value ?? ''}
      options={list}
      onChange={(event) => onChoose(orNull(event.target.value))}
      className="py-1.5 text-xs"
    />
  );
}

// Keyed by scene: a new scene starts from its stored values.
function TextFields({ scene }: { scene: Scene }) {
  const [values, setValues] = useState<Record<TextKey, string>>({
    mood: scene.mood ?? '',
    timeline_date: scene.timeline_date ?? '',
    notes: scene.notes ?? '',
  });
  const pending = useRef(new Map<TextKey, string>());
  const editing = useRef<TextKey | null>(null);
  const sceneId = scene.id;

  // Stored values changed elsewhere (a sync, another screen) show unless the writer is typing there.
  const stored: Record<TextKey, string> = { mood: scene.mood ?? '', timeline_date: scene.timeline_date ?? '', notes: scene.notes ?? '' };
  useEffect(() => {
    setValues((v) => {
      const next = { ...v };
      for (const key of Object.keys(stored) as TextKey[]) {
        if (editing.current !== key && !pending.current.has(key)) next[key] = stored[key];
      }
      return next;
    });
  }, [stored.mood, stored.timeline_date, stored.notes]);

  const flush = () => {
    const fields: SceneFields = {};
    for (const [key, text] of pending.current) fields[key] = orNull(text);
    pending.current.clear();
    return Object.keys(fields).length ? save(sceneId, fields) : Promise.resolve();
  };
  const flushRef = useRef(flush);
  flushRef.current = flush;

  // Unsaved typing goes to its own scene when the window closes or the scene changes.
  useEffect(() => {
    const stop = onBeforeClose(() => flushRef.current());
    return () => {
      stop();
      void flushRef.current();
    };
  }, []);

  const edit = (key: TextKey, text: string) => {
    pending.current.set(key, text);
    setValues((v) => ({ ...v, [key]: text }));
  };
  const leave = (key: TextKey) => {
    editing.current = null;
    pending.current.delete(key);
    void save(sceneId, { [key]: orNull(values[key]) });
  };
  const field = (key: TextKey) => ({
    value: values[key],
    onChange: (event: React.ChangeEvent<HTMLInputElement | HTMLTextAreaElement>) => edit(key, event.target.value),
    onFocus: () => (editing.current = key),
    onBlur: () => leave(key),
  });

  return (
    <>
      <TextField label="Mood / Tone" placeholder="tense, romantic…" className="py-1.5 text-xs" {...field('mood')} />
      <TextField label="Timeline Marker" placeholder="Day 3, Year 1204…" className="py-1.5 text-xs" {...field('timeline_date')} />
      <TextArea label="Private Notes" placeholder="Notes visible only to you…" rows={4} className="py-1.5 text-xs" {...field('notes')} />
    </>
  );
}
