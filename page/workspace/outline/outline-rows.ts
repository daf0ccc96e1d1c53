// The outline's rows: the story's chapters as group headings, each followed by its scenes. In
// story order unless the writer sorts by a column; a sort orders the scenes within each chapter
// and never changes the story's order itself (nothing is written).
import type { Chapter, Scene } from '@/lib/records';
import { compareLabels } from '@/lib/natural-order';
import type { SceneStatusInfo } from '@/lib/scene-status';

export const OUTLINE_COLUMNS = [
  { id: 'title', label: 'Title' },
  { id: 'status', label: 'Status' },
  { id: 'pov', label: 'POV' },
  { id: 'location', label: 'Location' },
  { id: 'timeline', label: 'Timeline' },
  { id: 'words', label: 'Words' },
  { id: 'synopsis', label: 'Synopsis' },
] as const;

export type OutlineColumn = (typeof OUTLINE_COLUMNS)[number]['id'];

export interface OutlineSort {
  column: OutlineColumn;
  descending: boolean;
}

export type OutlineRow = { kind: 'chapter'; chapter: Chapter; words: number } | { kind: 'scene'; scene: Scene };

/** What the cells show for ids: the names of characters and locations, the story's statuses. */
export interface OutlineNames {
  pov: Map<string, string>;
  location: Map<string, string>;
  statuses: SceneStatusInfo[];
}

/** The synopsis: the notes' first line. */
export function synopsisOf(notes: string | null | undefined): string {
  const text = notes ?? '';
  const end = text.indexOf('\n');
  return end < 0 ? text : text.slice(0, end);
}

/** The notes with their first line replaced, the rest kept. */
export function withSynopsis(notes: string | null | undefined, line: string): string {
  const text = notes ?? '';
  const end = text.indexOf('\n');
  return end < 0 ? line : line + text.slice(end);
}

function statusRank(names: OutlineNames, scene: Scene): number {
  const at = names.statuses.findIndex((s) => s.id === (scene.status || 'to_do'));
  return at < 0 ? 0 : at;
}

function cellText(names: OutlineNames, scene: Scene, column: OutlineColumn): string {
  switch (column) {
    case 'title':
      return scene.title;
    case 'pov':
      return (scene.pov_character_id && names.pov.get(scene.pov_character_id)) || '';
    case 'location':
      return (scene.location_id && names.location.get(scene.location_id)) || '';
    case 'timeline':
      return scene.timeline_date ?? '';
    case 'synopsis':
      return synopsisOf(scene.notes);
    default:
      return '';
  }
}

function comparer(names: OutlineNames, sort: OutlineSort): (a: Scene, b: Scene) => number {
  const sign = sort.descending ? -1 : 1;
  if (sort.column === 'words') return (a, b) => sign * ((a.word_count ?? 0) - (b.word_count ?? 0));
  if (sort.column === 'status') return (a, b) => sign * (statusRank(names, a) - statusRank(names, b));
  const column = sort.column;
  return (a, b) => {
    const x = cellText(names, a, column);
    const y = cellText(names, b, column);
    // Empty cells go last whichever way the column is sorted.
    if (!x || !y) return x ? -1 : y ? 1 : 0;
    return sign * compareLabels(x, y);
  };
}

/**
 * The rows for a story: its live chapters by position, each with its live scenes, sorted within
 * the chapter when asked (ties keep story order). `only` keeps the scenes of one status.
 */
export function outlineRows(
  chapters: Chapter[],
  scenes: Scene[],
  storyId: string,
  names: OutlineNames,
  sort: OutlineSort | null,
  only = '',
): OutlineRow[] {
  const byChapter = new Map<string, Scene[]>();
  for (const s of scenes) {
    if (s.story_id !== storyId || s.deleted_at) continue;
    const list = byChapter.get(s.chapter_id);
    if (list) list.push(s);
    else byChapter.set(s.chapter_id, [s]);
  }
  const compare = sort && comparer(names, sort);
  const rows: OutlineRow[] = [];
  const ordered = chapters.filter((c) => c.story_id === storyId && !c.deleted_at).sort((a, b) => a.position - b.position);
  for (const chapter of ordered) {
    let list = (byChapter.get(chapter.id) ?? []).sort((a, b) => a.position - b.position);
    const words = list.reduce((sum, s) => sum + (s.word_count ?? 0), 0);
    if (only) list = list.filter((s) => names.statuses[statusRank(names, s)]?.id === only);
    if (compare) list = [...list].sort(compare);
    rows.push({ kind: 'chapter', chapter, words });
    for (const scene of list) rows.push({ kind: 'scene', scene });
  }
  return rows;
}

/** The rows a scroll position shows, with a few more either side. */
export function visibleRange(count: number, rowHeight: number, scrollTop: number, height: number, extra = 10): [number, number] {
  const first = Math.max(0, Math.floor(scrollTop / rowHeight) - extra);
  const last = Math.min(count, Math.ceil((scrollTop + height) / rowHeight) + extra);
  return [first, Math.max(first, last)];
}
