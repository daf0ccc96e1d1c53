// The outline: the story's scenes as a table in story order, chapter rows as headings. Cells
// edit the scene's fields in place (title, status, POV, location, timeline marker, synopsis);
// headers sort the scenes within their chapters without touching the story's order. The grid is
// walked with the arrow keys, Home and End; Enter (or typing) goes into a cell's field, Escape
// and Enter come back out. Only the rows in view are drawn, so a long story opens as fast.
import { ArrowDown, ArrowUp, List } from 'lucide-react';
import { memo, useEffect, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import type { Scene, SceneFields } from '@/lib/records';
import { statusChoices } from '@/lib/scene-status';
import { SceneStatusDot } from '@/lib/SceneStatusDot';
import { StatusFilter } from '@/lib/StatusFilter';
import { library, useBible, useLibrary } from '@/lib/stores';
import { cx, formatNumber, reportFailure } from '@/ui';
import { LabelsEditor } from './LabelsEditor';
import { OUTLINE_COLUMNS, outlineRows, synopsisOf, visibleRange, withSynopsis, type OutlineColumn, type OutlineNames, type OutlineRow, type OutlineSort } from './outline-rows';

const ROW_HEIGHT = 36;
const WIDTHS = ['22%', '11%', '12%', '12%', '10%', '7%', '26%'];

function save(id: string, fields: SceneFields) {
  library.updateScene(id, fields).catch(reportFailure('Saving the scene'));
}

export function OutlineView({ onExit }: { onExit: () => void }) {
  const storyId = useLibrary((s) => s.activeStoryId);
  const story = useLibrary((s) => s.stories.find((x) => x.id === storyId) ?? null);
  const chapters = useLibrary((s) => s.chapters);
  const scenes = useLibrary((s) => s.scenes);
  const characters = useBible((s) => s.characters);
  const locations = useBible((s) => s.locations);
  const [sort, setSort] = useState<OutlineSort | null>(null);
  const [only, setOnly] = useState('');
  const statuses = useMemo(() => statusChoices(story), [story?.scene_labels]);
  const names = useMemo<OutlineNames>(
    () => ({
      pov: new Map(characters.filter((c) => c.story_id === storyId).map((c) => [c.id, c.name])),
      location: new Map(locations.filter((l) => l.story_id === storyId).map((l) => [l.id, l.name])),
      statuses,
    }),
    [characters, locations, statuses, storyId],
  );
  const rows = useMemo(() => (storyId ? outlineRows(chapters, scenes, storyId, names, sort, only) : []), [chapters, scenes, storyId, names, sort, only]);

  const scroller = useRef<HTMLDivElement>(null);
  const [view, setView] = useState({ top: 0, height: 800 });
  useLayoutEffect(() => {
    const el = scroller.current;
    if (!el) return;
    const measure = () => setView({ top: el.scrollTop, height: el.clientHeight || 800 });
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, []);
  const [first, last] = visibleRange(rows.length, ROW_HEIGHT, view.top, view.height);

  // The cell the keyboard is on: a row index among `rows` and a column.
  const [cell, setCell] = useState<{ row: number; col: number }>({ row: 1, col: 0 });
  const wantFocus = useRef(false);
  const moveTo = (row: number, col: number) => {
    const r = Math.max(0, Math.min(rows.length - 1, row));
    const c = rows[r]?.kind === 'chapter' ? 0 : Math.max(0, Math.min(OUTLINE_COLUMNS.length - 1, col));
    wantFocus.current = true;
    setCell({ row: r, col: c });
    const el = scroller.current;
    if (el) {
      const top = r * ROW_HEIGHT;
      const header = ROW_HEIGHT;
      if (top < el.scrollTop) el.scrollTop = top;
      else if (top + ROW_HEIGHT > el.scrollTop + el.clientHeight - header) el.scrollTop = top + 2 * ROW_HEIGHT - el.clientHeight;
    }
  };
  useEffect(() => {
    if (!wantFocus.current) return;
    const target = scroller.current?.querySelector<HTMLElement>(`[data-cell="${cell.row}:${cell.col}"]`);
    if (target) {
      target.focus({ preventScroll: true });
      wantFocus.current = false;
    }
  });

  const onGridKey = (event: KeyboardEvent<HTMLDivElement>) => {
    const inField = (event.target as HTMLElement).closest('[data-field]');
    if (inField) {
      if (event.key === 'Escape' || (event.key === 'Enter' && inField.tagName !== 'SELECT')) {
        event.preventDefault();
        (inField as HTMLElement).blur();
        moveTo(cell.row, cell.col);
      }
      return;
    }
    const step: Record<string, [number, number]> = { ArrowUp: [-1, 0], ArrowDown: [1, 0], ArrowLeft: [0, -1], ArrowRight: [0, 1] };
    if (step[event.key]) {
      event.preventDefault();
      moveTo(cell.row + step[event.key][0], cell.col + step[event.key][1]);
    } else if (event.key === 'Home' || event.key === 'End') {
      event.preventDefault();
      const end = event.key === 'End';
      if (event.ctrlKey) moveTo(end ? rows.length - 1 : 0, cell.col);
      else moveTo(cell.row, end ? OUTLINE_COLUMNS.length - 1 : 0);
    } else if (event.key === 'PageDown' || event.key === 'PageUp') {
      event.preventDefault();
      const page = Math.max(1, Math.floor((scroller.current?.clientHeight ?? 400) / ROW_HEIGHT) - 1);
      moveTo(cell.row + (event.key === 'PageDown' ? page : -page), cell.col);
    } else if (event.key === 'Enter' || event.key === 'F2') {
      const field = (event.target as HTMLElement).querySelector<HTMLElement>('[data-field]');
      if (field) {
        event.preventDefault();
        field.focus();
      }
    }
  };

  if (!storyId) return null;
  const sortBy = (column: OutlineColumn) =>
    setSort((now) => (now?.column !== column ? { column, descending: false } : now.descending ? null : { column, descending: true }));

  return (
    <div className="flex min-w-0 flex-1 flex-col bg-white dark:bg-gray-900" data-testid="panel-outline">
      <header className="flex items-center gap-2 border-b border-gray-200 px-4 py-2 dark:border-gray-800">
        <button
          type="button"
          onClick={onExit}
          title="Back to list view"
          className="flex shrink-0 items-center gap-1.5 whitespace-nowrap rounded-md px-2 py-1 text-sm text-gray-600 hover:bg-gray-100 dark:text-gray-300 dark:hover:bg-gray-800"
        >
          <List size={15} /> List view
        </button>
        <span className="text-gray-300 dark:text-gray-600">|</span>
        <h2 className="min-w-0 truncate text-sm font-semibold text-gray-900 dark:text-gray-100" data-testid="outline-title">
          {story?.title} — Outline
        </h2>
        {sort && (
          <button type="button" onClick={() => setSort(null)} className="shrink-0 rounded-md px-2 py-0.5 text-xs text-indigo-600 hover:bg-indigo-50 dark:text-indigo-300 dark:hover:bg-indigo-500/10">
            Story order
          </button>
        )}
        <StatusFilter statuses={statuses} value={only} onChange={setOnly} />
        {story && <LabelsEditor story={story} />}
      </header>
      <div ref={scroller} className="min-h-0 flex-1 overflow-auto" onScroll={(e) => setView({ top: e.currentTarget.scrollTop, height: e.currentTarget.clientHeight })} data-testid="outline-scroll">
        <div role="grid" aria-label="Outline" aria-rowcount={rows.length + 1} aria-colcount={OUTLINE_COLUMNS.length} onKeyDown={onGridKey} className="min-w-[900px] text-sm">
          <div role="row" aria-rowindex={1} className="sticky top-0 z-10 flex border-b border-gray-200 bg-gray-50 dark:border-gray-700 dark:bg-gray-800" style={{ height: ROW_HEIGHT }}>
            {OUTLINE_COLUMNS.map((c, i) => {
              const sorted = sort?.column === c.id ? (sort.descending ? 'descending' : 'ascending') : 'none';
              return (
                <div key={c.id} role="columnheader" aria-sort={sorted} style={{ width: WIDTHS[i] }} className="flex items-center px-2">
                  <button type="button" onClick={() => sortBy(c.id)} data-testid={`sort-${c.id}`} className="flex items-center gap-1 rounded text-xs font-semibold uppercase tracking-wider text-gray-600 hover:text-gray-900 focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-indigo-500 dark:text-gray-300 dark:hover:text-white">
                    {c.label}
                    {sorted === 'ascending' && <ArrowUp size={12} aria-hidden />}
                    {sorted === 'descending' && <ArrowDown size={12} aria-hidden />}
                  </button>
                </div>
              );
            })}
          </div>
          <div style={{ height: rows.length * ROW_HEIGHT, position: 'relative' }}>
            {rows.slice(first, last).map((row, i) => (
              <OutlineRowView key={row.kind === 'chapter' ? `c-${row.chapter.id}` : row.scene.id} row={row} index={first + i} names={names} focusCol={cell.row === first + i ? cell.col : -1} onCell={(col) => setCell({ row: first + i, col })} />
            ))}
          </div>
        </div>
      </div>
    </div>
  );
}

interface RowProps {
  row: OutlineRow;
  index: number;
  names: OutlineNames;
  /** The column of the keyboard's cell in this row; -1 when it is elsewhere. */
  focusCol: number;
  onCell: (col: number) => void;
}

const OutlineRowView = memo(function OutlineRowView({ row, index, names, focusCol, onCell }: RowProps) {
  // Each row is laid out and painted on its own: its size is fixed, so a change in one never
  // makes the engine look at the others.
  const style = { position: 'absolute' as const, top: index * ROW_HEIGHT, height: ROW_HEIGHT, left: 0, right: 0, contain: 'strict' };
  if (row.kind === 'chapter') {
    return (
      <div role="row" aria-rowindex={index + 2} style={style} className="flex items-center border-b border-gray-200 bg-indigo-50/60 dark:border-gray-700 dark:bg-indigo-500/10" data-testid="outline-chapter">
        <div
          role="rowheader"
          aria-colspan={OUTLINE_COLUMNS.length}
          tabIndex={focusCol === 0 ? 0 : -1}
          data-cell={`${index}:0`}
          onFocus={() => onCell(0)}
          className="flex w-full items-center justify-between px-2 font-semibold text-indigo-800 focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-inset focus-visible:ring-indigo-500 dark:text-indigo-200"
        >
          <span className="truncate">{row.chapter.title}</span>
          <span className="shrink-0 text-xs font-normal text-indigo-700 dark:text-indigo-300">{formatNumber(row.words)} words</span>
        </div>
      </div>
    );
  }
  const scene = row.scene;
  const cells = sceneCells(scene, names);
  return (
    <div role="row" aria-rowindex={index + 2} style={style} className="flex border-b border-gray-100 hover:bg-gray-50 dark:border-gray-800 dark:hover:bg-gray-800/50" data-testid="outline-row" data-scene-id={scene.id}>
      {cells.map((content, col) => (
        <div
          key={col}
          role="gridcell"
          tabIndex={focusCol === col ? 0 : -1}
          data-cell={`${index}:${col}`}
          onFocus={(e) => e.target === e.currentTarget && onCell(col)}
          style={{ width: WIDTHS[col] }}
          className="flex min-w-0 items-center px-1 focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-inset focus-visible:ring-indigo-500"
        >
          {content}
        </div>
      ))}
    </div>
  );
});

const fieldClass =
  'w-full min-w-0 truncate rounded border border-transparent bg-transparent px-1 py-0.5 text-sm text-gray-800 hover:border-gray-200 focus:border-indigo-400 focus:bg-white focus:outline-none dark:text-gray-100 dark:hover:border-gray-700 dark:focus:bg-gray-800';

function sceneCells(scene: Scene, names: OutlineNames) {
  const status = names.statuses.find((s) => s.id === (scene.status || 'to_do')) ?? names.statuses[0];
  const choose = (key: 'pov_character_id' | 'location_id', options: Map<string, string>, label: string) => (
    <select data-field tabIndex={-1} aria-label={`${label} of ${scene.title || 'Untitled Scene'}`} value={scene[key] ?? ''} onChange={(e) => save(scene.id, { [key]: e.target.value || null })} className={fieldClass}>
      <option value="">—</option>
      {[...options].map(([id, name]) => (
        <option key={id} value={id}>
          {name}
        </option>
      ))}
    </select>
  );
  const title = scene.title || 'Untitled Scene';
  return [
    <TextCell key="title" value={scene.title} label={`Title of ${title}`} placeholder="Untitled Scene" onSave={(text) => save(scene.id, { title: text })} />,
    <span key="status" className="flex w-full items-center gap-1.5">
      <SceneStatusDot status={status} decorative />
      <select data-field tabIndex={-1} aria-label={`Status of ${title}`} value={status.id} onChange={(e) => save(scene.id, { status: e.target.value })} className={fieldClass} data-testid="outline-status">
        {names.statuses.map((s) => (
          <option key={s.id} value={s.id}>
            {s.name}
          </option>
        ))}
      </select>
    </span>,
    choose('pov_character_id', names.pov, 'POV'),
    choose('location_id', names.location, 'Location'),
    <TextCell key="timeline" value={scene.timeline_date ?? ''} label={`Timeline of ${title}`} onSave={(text) => save(scene.id, { timeline_date: text || null })} />,
    <span key="words" className="w-full px-1 text-right tabular-nums text-gray-600 dark:text-gray-300" data-testid="outline-words">
      {formatNumber(scene.word_count ?? 0)}
    </span>,
    <TextCell key="synopsis" value={synopsisOf(scene.notes)} label={`Synopsis of ${title}`} onSave={(text) => save(scene.id, { notes: withSynopsis(scene.notes, text) || null })} />,
  ];
}

// Saved when the field is left with a changed text; the stored value shows again otherwise.
function TextCell({ value, label, placeholder, onSave }: { value: string; label: string; placeholder?: string; onSave: (text: string) => void }) {
  const [text, setText] = useState(value);
  const editing = useRef(false);
  useEffect(() => {
    if (!editing.current) setText(value);
  }, [value]);
  return (
    <input
      data-field
      tabIndex={-1}
      aria-label={label}
      placeholder={placeholder}
      value={text}
      onFocus={() => (editing.current = true)}
      onChange={(e) => setText(e.target.value)}
      onBlur={() => {
        editing.current = false;
        if (text !== value) onSave(text);
      }}
      className={cx(fieldClass, 'placeholder:italic placeholder:text-gray-500')}
    />
  );
}
