// A read-only copy of one core store, kept current by that store's change events.
// Screens read it synchronously (`get`) and subscribe to it; they never change it themselves —
// they call the store's operations through the bridge and the core's event brings the change.
import { useSyncExternalStore } from 'react';
import { callApplying, subscribe as subscribeTopic, type BridgeEvents, type BridgeMethods } from './bridge';

interface WithId {
  id: string;
}

/** What changed in a store: records upserted or removed by collection, plain fields set. */
export interface StorePatch {
  reset?: string[];
  upsert?: Record<string, WithId[]>;
  remove?: Record<string, string[]>;
  set?: Record<string, unknown>;
}

export interface Mirror<S extends object> {
  get(): S;
  subscribe(listener: () => void): () => void;
  /** Applies one change event; exposed for tests and for the bridge subscription. */
  apply(patch: StorePatch): void;
}

type StoreTopic = { [K in keyof BridgeEvents]: BridgeEvents[K] extends StorePatch ? K : never }[keyof BridgeEvents];

// Where each record of a list sits, by id. A list is never changed once made, so its index holds
// for as long as the list lives; an upsert hands its list's index on to the list it makes, which
// keeps a stream of patches into a long list (a sync pull) from re-indexing it every time.
const positions = new WeakMap<WithId[], Map<string, number>>();

function positionsOf(list: WithId[]): Map<string, number> {
  const known = positions.get(list);
  if (known) {
    positions.delete(list);
    return known;
  }
  return new Map(list.map((record, i) => [record.id, i]));
}

/** Applies a patch to a state without touching it: a new object whenever anything changed. */
export function applyPatch<S extends object>(state: S, patch: StorePatch): S {
  const next: Record<string, unknown> = { ...(state as Record<string, unknown>) };
  for (const name of patch.reset ?? []) next[name] = [];
  for (const [name, records] of Object.entries(patch.upsert ?? {})) {
    const old = (next[name] as WithId[] | undefined) ?? [];
    const list = old.slice();
    const index = positionsOf(old);
    for (const record of records) {
      const at = index.get(record.id);
      if (at === undefined) {
        index.set(record.id, list.length);
        list.push(record);
      } else {
        list[at] = record;
      }
    }
    positions.set(list, index);
    next[name] = list;
  }
  for (const [name, ids] of Object.entries(patch.remove ?? {})) {
    const gone = new Set(ids);
    next[name] = ((next[name] as WithId[] | undefined) ?? []).filter((r) => !gone.has(r.id));
  }
  Object.assign(next, patch.set ?? {});
  return next as S;
}

/** Records a patch upserts; past `largePatch` its subscribers hear of it at the next frame. */
function upsertCount(patch: StorePatch): number {
  let n = 0;
  for (const records of Object.values(patch.upsert ?? {})) n += records.length;
  return n;
}
export const largePatch = 200;

/** Creates a mirror of the store named `topic`, starting from `initial`. */
export function createMirror<S extends object>(topic: StoreTopic | null, initial: S): Mirror<S> {
  let state = initial;
  const listeners = new Set<() => void>();
  let frame: number | null = null;
  const notify = () => {
    if (frame !== null) cancelAnimationFrame(frame);
    frame = null;
    for (const listener of [...listeners]) listener();
  };
  const mirror: Mirror<S> = {
    get: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    apply(patch) {
      // The state is current at once (`get` never lags); the screens redraw once per frame
      // for a burst of large patches, such as the pieces of a library reloaded after a pull.
      state = applyPatch(state, patch);
      if (upsertCount(patch) < largePatch || typeof requestAnimationFrame !== 'function') notify();
      else if (frame === null) frame = requestAnimationFrame(notify);
    },
  };
  if (topic) subscribeTopic(topic, (patch) => mirror.apply(patch as StorePatch));
  return mirror;
}

type SnapshotMethod = { [K in keyof BridgeMethods]: BridgeMethods[K]['result'] extends StorePatch ? K : never }[keyof BridgeMethods];

/**
 * Brings a mirror up to its store's whole current state. The snapshot is applied as its answer
 * arrives, so the events the core sent after taking it still apply on top of it.
 */
export async function refreshMirror<S extends object>(mirror: Mirror<S>, method: SnapshotMethod): Promise<void> {
  await callApplying(method, undefined, (patch) => mirror.apply(patch as StorePatch));
}

/** React hook: the mirror's state, or a part of it, redrawn on every change. */
export function useMirror<S extends object>(mirror: Mirror<S>): S;
export function useMirror<S extends object, T>(mirror: Mirror<S>, select: (state: S) => T): T;
export function useMirror<S extends object, T>(mirror: Mirror<S>, select?: (state: S) => T): S | T {
  return useSyncExternalStore(mirror.subscribe, () => (select ? select(mirror.get()) : mirror.get()));
}
