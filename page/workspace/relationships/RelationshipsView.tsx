import { Share2, Trash2 } from 'lucide-react';
import { useEffect, useMemo, useRef, useState, type KeyboardEvent, type PointerEvent } from 'react';
import { bible, useBible, useLibrary } from '@/lib/stores';
import { Button, IconButton, Select, TextField, confirmThen, reportFailure } from '@/ui';
import { RELATIONSHIP_KINDS, kindTone } from '@/workspace/bible';
import { canvasFor, clamp, layoutGraph, nextNode, nodeLabel, type Point } from './graph-layout';
import './graph.css';

const OWN = '__own__';
const ARROWS = ['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown'] as const;
type Arrow = (typeof ARROWS)[number];

/**
 * The story's characters and their relationships as a graph laid out on opening, each node
 * draggable (pointer, or Shift with the arrow keys) and reached with the arrow keys; beside it
 * the same relationships as a list, which is what assistive technologies read.
 */
export function RelationshipsView() {
  const storyId = useLibrary((s) => s.activeStoryId);
  const characters = useBible((s) => s.characters);
  const relationships = useBible((s) => s.relationships);
  const svg = useRef<SVGSVGElement>(null);
  const [dragged, setDragged] = useState<Map<string, Point>>(new Map());
  const [focus, setFocus] = useState<string | null>(null);
  const drag = useRef<{ id: string; pointer: number; moved: boolean } | null>(null);
  // The two ends of the next line: a click (or Enter) on a node names one, then the other.
  const [ends, setEnds] = useState<{ from: string; to: string }>({ from: '', to: '' });
  const pick = (id: string) =>
    setEnds((e) => (!e.from || e.from === id ? { from: id, to: e.to === id ? '' : e.to } : { from: e.from, to: id }));

  // The canvas fills the view, and grows past it (scrolling) when the cast needs more room.
  const frame = useRef<HTMLDivElement>(null);
  const [room, setRoom] = useState({ width: 0, height: 0 });
  useEffect(() => {
    const el = frame.current;
    if (!el) return;
    const observer = new ResizeObserver(() => setRoom({ width: Math.floor(el.clientWidth / 40) * 40, height: Math.floor(el.clientHeight / 40) * 40 }));
    observer.observe(el);
    return () => observer.disconnect();
  }, []);
  const least = canvasFor(characters.length);
  const size = { width: Math.max(least.width, room.width), height: Math.max(least.height, room.height) };
  const idsKey = characters.map((c) => c.id).join(',');
  const edgesKey = relationships.map((r) => `${r.from_character_id}-${r.to_character_id}`).join(',');
  const laidOut = useMemo(
    () => layoutGraph(characters.map((c) => c.id), relationships.map((r) => [r.from_character_id, r.to_character_id]), size),
    // The layout follows who is drawn and who is joined, not edits of names or notes.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [idsKey, edgesKey, size.width, size.height],
  );
  const points = useMemo(() => {
    const out = new Map(laidOut);
    for (const [id, p] of dragged) if (out.has(id)) out.set(id, p);
    return out;
  }, [laidOut, dragged]);
  const nameOf = (id: string) => characters.find((c) => c.id === id)?.name ?? 'Unknown character';
  const countOf = (id: string) => relationships.filter((r) => r.from_character_id === id || r.to_character_id === id).length;
  const current = focus && points.has(focus) ? focus : characters[0]?.id ?? null;

  const toCanvas = (event: { clientX: number; clientY: number }): Point | null => {
    const matrix = svg.current?.getScreenCTM();
    if (!matrix) return null;
    const p = new DOMPoint(event.clientX, event.clientY).matrixTransform(matrix.inverse());
    return { x: clamp(p.x, 20, size.width - 20), y: clamp(p.y, 20, size.height - 20) };
  };
  const place = (id: string, p: Point) => setDragged((m) => new Map(m).set(id, p));
  const focusNode = (id: string) => {
    setFocus(id);
    svg.current?.querySelector<SVGGElement>(`[data-id="${CSS.escape(id)}"]`)?.focus();
  };

  const onKey = (id: string) => (event: KeyboardEvent<SVGGElement>) => {
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      pick(id);
      return;
    }
    if (!ARROWS.includes(event.key as Arrow)) return;
    event.preventDefault();
    if (event.shiftKey) {
      const p = points.get(id)!;
      const step = 20;
      const d = { ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, -step], ArrowDown: [0, step] }[event.key as Arrow];
      place(id, { x: clamp(p.x + d[0], 20, size.width - 20), y: clamp(p.y + d[1], 20, size.height - 20) });
    } else {
      focusNode(nextNode(points, id, event.key as Arrow));
    }
  };
  const onDown = (id: string) => (event: PointerEvent<SVGGElement>) => {
    drag.current = { id, pointer: event.pointerId, moved: false };
    event.currentTarget.setPointerCapture(event.pointerId);
    setFocus(id);
  };
  const onMove = (event: PointerEvent<SVGGElement>) => {
    if (!drag.current || drag.current.pointer !== event.pointerId) return;
    const p = toCanvas(event);
    if (!p) return;
    drag.current.moved = true;
    place(drag.current.id, p);
  };
  const onUp = () => {
    const d = drag.current;
    drag.current = null;
    if (d && !d.moved) pick(d.id);
  };

  if (!storyId) return null;
  return (
    <div className="flex min-w-0 flex-1 flex-col" data-testid="relationships-view">
      <header className="flex items-center gap-2 border-b border-gray-200 px-4 py-3 dark:border-gray-800">
        <Share2 size={16} className="text-indigo-500" />
        <h2 className="text-sm font-bold text-gray-900 dark:text-gray-100">Relationships</h2>
        <span className="text-xs text-gray-500 dark:text-gray-400">
          {characters.length} characters, {relationships.length} relationships
        </span>
        <Legend />
      </header>
      <AddRelationship storyId={storyId} ends={ends} onEnds={setEnds} />
      <div className="flex min-h-0 flex-1">
        <div ref={frame} className="min-w-0 flex-1 overflow-auto bg-gray-50 dark:bg-gray-950">
          {characters.length === 0 ? (
            <p className="p-8 text-center text-sm text-gray-500 dark:text-gray-400">No characters yet.</p>
          ) : (
            <svg
              ref={svg}
              width={size.width}
              height={size.height}
              viewBox={`0 0 ${size.width} ${size.height}`}
              role="group"
              aria-label="Relationships graph: arrow keys move between characters, Shift with an arrow moves one, Enter picks the ends of a new relationship"
              data-testid="relationships-graph"
              data-nodes={characters.length}
              data-edges={relationships.length}
              className="select-none"
            >
              <g aria-hidden="true">
                {relationships.map((r) => {
                  const a = points.get(r.from_character_id);
                  const b = points.get(r.to_character_id);
                  if (!a || !b) return null;
                  const lit = current === r.from_character_id || current === r.to_character_id;
                  const faded = focus !== null && !lit;
                  return (
                    <line
                      key={r.id}
                      x1={a.x}
                      y1={a.y}
                      x2={b.x}
                      y2={b.y}
                      className={`graph-edge ${kindTone(r.kind)}${focus && lit ? ' is-lit' : ''}${faded ? ' is-faded' : ''}`}
                      data-testid="graph-edge"
                      data-from={r.from_character_id}
                      data-to={r.to_character_id}
                      data-kind={r.kind}
                    >
                      <title>{`${nameOf(r.from_character_id)} – ${r.kind} – ${nameOf(r.to_character_id)}`}</title>
                    </line>
                  );
                })}
              </g>
              {characters.map((c) => {
                const p = points.get(c.id)!;
                const label = nodeLabel(c.name);
                const n = countOf(c.id);
                return (
                  <g
                    key={c.id}
                    transform={`translate(${p.x} ${p.y})`}
                    className={`graph-node cursor-grab${focus === c.id || ends.from === c.id || ends.to === c.id ? ' is-lit' : ''}`}
                    tabIndex={c.id === current ? 0 : -1}
                    role="button"
                    data-testid="graph-node"
                    data-id={c.id}
                    onKeyDown={onKey(c.id)}
                    onFocus={() => setFocus(c.id)}
                    onPointerDown={onDown(c.id)}
                    onPointerMove={onMove}
                    onPointerUp={onUp}
                    onPointerCancel={onUp}
                  >
                    {/* The whole name is the node's accessible name (and tooltip); the label may be cut. */}
                    <title>{`${c.name}, ${n} ${n === 1 ? 'relationship' : 'relationships'}`}</title>
                    <circle r={9} />
                    <text y={24} textAnchor="middle" aria-hidden="true">
                      {label}
                    </text>
                  </g>
                );
              })}
            </svg>
          )}
        </div>
        <aside className="w-72 shrink-0 overflow-y-auto border-l border-gray-200 bg-white p-3 dark:border-gray-800 dark:bg-gray-900">
          <h3 className="mb-2 text-xs font-semibold uppercase tracking-wide text-gray-600 dark:text-gray-400" id="relationships-list-title">
            All relationships
          </h3>
          {relationships.length === 0 ? (
            <p className="text-xs text-gray-500 dark:text-gray-400">No relationships yet.</p>
          ) : (
            <ul aria-labelledby="relationships-list-title" className="flex flex-col gap-1.5" data-testid="relationships-list">
              {relationships.map((r) => (
                <li key={r.id} className="flex items-start gap-2 text-sm text-gray-800 dark:text-gray-200" data-testid="relationships-list-entry">
                  <span className="min-w-0 flex-1">
                    <span className="font-medium">{nameOf(r.from_character_id)}</span> <span className="text-xs text-gray-600 dark:text-gray-400">({r.kind})</span>{' '}
                    <span className="font-medium">{nameOf(r.to_character_id)}</span>
                    {r.note && <span className="block truncate text-xs text-gray-600 dark:text-gray-400">{r.note}</span>}
                  </span>
                  <IconButton
                    tooltip={`Remove the relationship between ${nameOf(r.from_character_id)} and ${nameOf(r.to_character_id)}`}
                    onClick={() => void confirmThen('Remove this relationship?', () => bible.deleteRelationship(r.id)).catch(reportFailure('Removing the relationship'))}
                  >
                    <Trash2 size={14} />
                  </IconButton>
                </li>
              ))}
            </ul>
          )}
        </aside>
      </div>
    </div>
  );
}

/** What each line's colour and dash mean; the lines are drawn the way the graph draws them. */
function Legend() {
  return (
    <ul className="ml-auto flex flex-wrap items-center gap-3 text-xs text-gray-600 dark:text-gray-400" aria-label="Kinds of relationship">
      {[...RELATIONSHIP_KINDS, 'other'].map((k) => (
        <li key={k} className="flex items-center gap-1">
          <svg width="22" height="8" aria-hidden="true">
            <line x1="1" y1="4" x2="21" y2="4" className={`graph-edge ${kindTone(k)}`} />
          </svg>
          {k}
        </li>
      ))}
    </ul>
  );
}

/** The row that draws a new line: two characters, a kind (or the writer's own) and a note. */
function AddRelationship({
  storyId,
  ends: { from, to },
  onEnds,
}: {
  storyId: string;
  ends: { from: string; to: string };
  onEnds: (ends: { from: string; to: string }) => void;
}) {
  const characters = useBible((s) => s.characters);
  const setFrom = (id: string) => onEnds({ from: id, to });
  const setTo = (id: string) => onEnds({ from, to: id });
  const [kind, setKind] = useState('friend');
  const [own, setOwn] = useState('');
  const [note, setNote] = useState('');
  const chosen = kind === OWN ? own.trim() : kind;
  const options = [{ value: '', label: 'Choose…' }, ...characters.map((c) => ({ value: c.id, label: c.name }))];
  const add = () =>
    bible.createRelationship(storyId, { from_character_id: from, to_character_id: to, kind: chosen, note: note.trim() }).then(() => {
      onEnds({ from, to: '' });
      setNote('');
    }, reportFailure('Adding the relationship'));
  return (
    <div className="flex flex-wrap items-end gap-2 border-b border-gray-200 px-4 py-2 dark:border-gray-800" data-testid="relationship-draw">
      <Select compact wrapperClassName="!w-44" label="From" value={from} onChange={(e) => setFrom(e.target.value)} options={options} data-testid="draw-from" />
      <Select compact wrapperClassName="!w-44" label="To" value={to} onChange={(e) => setTo(e.target.value)} options={options} data-testid="draw-to" />
      <Select
        compact
        wrapperClassName="!w-32"
        label="Kind"
        value={kind}
        onChange={(e) => setKind(e.target.value)}
        options={[...RELATIONSHIP_KINDS.map((k) => ({ value: k, label: k })), { value: OWN, label: 'Other…' }]}
        data-testid="draw-kind"
      />
      {kind === OWN && <TextField wrapperClassName="!w-36" className="h-8 text-xs" label="Own kind" value={own} onChange={(e) => setOwn(e.target.value)} data-testid="draw-own-kind" />}
      <TextField wrapperClassName="!w-64" className="h-8 text-xs" label="Note" value={note} onChange={(e) => setNote(e.target.value)} data-testid="draw-note" />
      <Button variant="primary" size="sm" disabled={!from || !to || from === to || !chosen} onClick={() => void add()} data-testid="draw-add">
        Draw relationship
      </Button>
    </div>
  );
}
