import { Clock, MapPin, Users } from 'lucide-react';
import { memo, useCallback, useMemo, useState } from 'react';
import type { Scene } from '@/lib/records';
import { library, useBible, useLibrary } from '@/lib/stores';
import { Select, SharedIcon, SharedIconSymbols, cx, formatWordCount, reportFailure, useNearScreen } from '@/ui';
import { markedScenes, timelineScenes } from './timeline-rules';

interface EntryFace {
  scene: Scene;
  chapter: string | undefined;
  pov: string | undefined;
  location: string | undefined;
  open: boolean;
  left: boolean;
}

// Plain-value props: an unchanged entry is not drawn again when another one opens.
const TimelineEntry = memo(function TimelineEntry(face: EntryFace) {
  const { scene, open, left } = face;
  return (
    // Entries off screen are neither laid out nor painted; the padding, taken back by the margin,
    // keeps the open card's ring inside the entry, which clips what it paints.
    <div
      className={cx(
        'relative -my-1 flex py-1 [contain-intrinsic-size:auto_120px] [content-visibility:auto]',
        left ? 'justify-end pr-[calc(50%+32px)]' : 'pl-[calc(50%+32px)]',
      )}
      data-testid="timeline-entry"
    >
      <span
        className={cx(
          'absolute left-1/2 top-4 h-3 w-3 -translate-x-1/2 rounded-full border-2 border-indigo-500',
          open ? 'bg-indigo-500' : 'bg-white dark:bg-gray-900',
        )}
      />
      <button
        type="button"
        onClick={() => void library.setActiveScene(scene.id).catch(reportFailure('Opening the scene'))}
        data-testid="timeline-card"
        data-scene-id={scene.id}
        data-open={open || undefined}
        className={cx(
          'w-full max-w-[320px] rounded-lg border bg-white p-3 text-left shadow-sm dark:bg-gray-800',
          open ? 'border-indigo-500 ring-2 ring-indigo-100 dark:ring-indigo-500/30' : 'border-gray-200 dark:border-gray-700',
        )}
      >
        <p className="text-xs font-bold text-indigo-600 dark:text-indigo-400" data-testid="timeline-marker">
          {scene.timeline_date}
        </p>
        <p className="mt-0.5 line-clamp-2 text-sm font-semibold text-gray-900 dark:text-gray-100">{scene.title || 'Untitled Scene'}</p>
        {face.chapter && <p className="text-xs text-gray-400">{face.chapter}</p>}
        <div className="mt-1.5 flex flex-wrap items-center gap-x-3 gap-y-0.5 text-[11px] text-gray-500 dark:text-gray-400">
          {face.pov && (
            <span className="flex items-center gap-1">
              <SharedIcon id="timeline-users" size={11} /> {face.pov}
            </span>
          )}
          {face.location && (
            <span className="flex items-center gap-1">
              <SharedIcon id="timeline-pin" size={11} /> {face.location}
            </span>
          )}
          {scene.mood && <span className="italic">{scene.mood}</span>}
        </div>
        <p className="mt-1 text-[10px] text-gray-400">{formatWordCount(scene.word_count ?? 0)} words</p>
      </button>
    </div>
  );
});

// Entries are made in blocks, and only the blocks near the visible part of the line: a thousand
// entries cost far more than a frame to make. Farther blocks stand empty at their height.
const BLOCK = 20;
const NEAR_MARGIN = '1200px 0px';
const NEAR_AT_OPEN = ['0', '1'];
// An entry with every line filled, and the gap after it, for a block not yet seen.
const ENTRY_HEIGHT = 118 + 32;

interface BlockProps {
  index: number;
  scenes: Scene[];
  names: { chapter: Map<string, string>; pov: Map<string, string>; location: Map<string, string> };
  openSceneId: string | null;
  near: boolean;
  height: number | undefined;
  observe: (el: Element | null, key: string) => void;
}

const TimelineBlock = memo(function TimelineBlock({ index, scenes, names, openSceneId, near, height, observe }: BlockProps) {
  const key = String(index);
  const setRef = useCallback((el: HTMLElement | null) => observe(el, key), [observe, key]);
  if (!near)
    return (
      <div
        ref={setRef}
        data-testid="timeline-pending"
        data-count={scenes.length}
        style={{ height: height ?? scenes.length * ENTRY_HEIGHT - 32 }}
      />
    );
  return (
    <div ref={setRef} className="flex flex-col gap-8">
      {scenes.map((scene, i) => (
        <TimelineEntry
          key={scene.id}
          scene={scene}
          chapter={names.chapter.get(scene.chapter_id)}
          pov={scene.pov_character_id ? names.pov.get(scene.pov_character_id) : undefined}
          location={scene.location_id ? names.location.get(scene.location_id) : undefined}
          open={scene.id === openSceneId}
          left={(index * BLOCK + i) % 2 === 0}
        />
      ))}
    </div>
  );
});

/** The story's marked scenes along a line, in marker order, optionally narrowed. */
export function TimelineView() {
  const storyId = useLibrary((s) => s.activeStoryId);
  const scenes = useLibrary((s) => s.scenes);
  const chapters = useLibrary((s) => s.chapters);
  const openSceneId = useLibrary((s) => s.activeSceneId);
  const characters = useBible((s) => s.characters);
  const locations = useBible((s) => s.locations);
  const [characterId, setCharacterId] = useState('');
  const [locationId, setLocationId] = useState('');

  const marked = useMemo(() => (storyId ? markedScenes(scenes, storyId) : []), [scenes, storyId]);
  const shown = useMemo(
    () => timelineScenes(marked, { characterId: characterId || null, locationId: locationId || null }),
    [marked, characterId, locationId],
  );
  const names = useMemo(
    () => ({
      chapter: new Map(chapters.map((c) => [c.id, c.title])),
      pov: new Map(characters.map((c) => [c.id, c.name])),
      location: new Map(locations.map((l) => [l.id, l.name])),
    }),
    [chapters, characters, locations],
  );
  const blocks = useMemo(() => {
    const out: Scene[][] = [];
    for (let i = 0; i < shown.length; i += BLOCK) out.push(shown.slice(i, i + BLOCK));
    return out;
  }, [shown]);
  const blockKeys = useMemo(() => blocks.map((_, i) => String(i)), [blocks]);
  const [body, setBody] = useState<HTMLDivElement | null>(null);
  const { near, observe, heights } = useNearScreen(body, NEAR_MARGIN, NEAR_AT_OPEN, blockKeys);
  if (!storyId) return null;

  return (
    <div className="flex min-w-0 flex-1 flex-col bg-white dark:bg-gray-900" data-testid="panel-timeline">
      <header className="flex items-center gap-2 border-b border-gray-200 px-4 py-2 dark:border-gray-800">
        <Clock size={16} className="text-indigo-500" />
        <h2 className="text-sm font-semibold text-gray-900 dark:text-gray-100">Timeline</h2>
        <div className="ml-auto flex items-center gap-2">
          <Select
            compact
            wrapperClassName="!w-auto shrink-0"
            options={[{ value: '', label: 'All characters' }, ...characters.map((c) => ({ value: c.id, label: c.name }))]}
            value={characterId}
            onChange={(e) => setCharacterId(e.target.value)}
            aria-label="Character"
            data-testid="timeline-character"
          />
          <Select
            compact
            wrapperClassName="!w-auto shrink-0"
            options={[{ value: '', label: 'All locations' }, ...locations.map((l) => ({ value: l.id, label: l.name }))]}
            value={locationId}
            onChange={(e) => setLocationId(e.target.value)}
            aria-label="Location"
            data-testid="timeline-location"
          />
          <span className="whitespace-nowrap text-xs text-gray-400" data-testid="timeline-count">
            {shown.length} of {marked.length} scenes
          </span>
        </div>
      </header>
      <div ref={setBody} className="flex-1 overflow-auto" data-testid="timeline-body">
        <SharedIconSymbols icons={{ 'timeline-users': Users, 'timeline-pin': MapPin }} />
        {shown.length === 0 ? (
          <div className="flex h-full flex-col items-center justify-center gap-3 text-center">
            <Clock size={48} strokeWidth={1} className="text-gray-200 dark:text-gray-700" />
            <p className="text-sm text-gray-400" data-testid="timeline-empty">
              {marked.length === 0 ? 'Add timeline markers to scenes to see them here.' : 'No scenes match the current filters.'}
            </p>
          </div>
        ) : (
          <div className="relative px-8 py-12">
            <div className="absolute bottom-12 left-1/2 top-12 w-px -translate-x-1/2 bg-gray-200 dark:bg-gray-700" />
            <div className="relative flex flex-col gap-8">
              {blocks.map((scenes, i) => (
                <TimelineBlock
                  key={i}
                  index={i}
                  scenes={scenes}
                  names={names}
                  openSceneId={openSceneId}
                  near={near.has(String(i))}
                  height={heights.get(String(i))}
                  observe={observe}
                />
              ))}
            </div>
          </div>
        )}
      </div>
    </div>
  );
}
