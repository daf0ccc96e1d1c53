// One value the page keeps outside React, and who listens to it. The page's own stores (the
// editor's flags, the update flow, the export dialog's state and choices, the library's read
// failure) are each one of these. It holds whatever value it is given and knows nothing of the
// core's stores or of which of their rows the page mirrors: those are `store-mirror.ts`'s.
// Window thread only, like everything on the page.
import { useSyncExternalStore } from 'react';

export interface ValueStore<T> {
  get(): T;
  /** Replaces the value; listeners hear of it unless it is the very same value. */
  set(next: T): void;
  /** Calls `listener` after every change; returns the function that stops it. */
  subscribe(listener: () => void): () => void;
}

/** What a reader needs of a store: its value and word of changes. */
export type ReadableStore<T> = Pick<ValueStore<T>, 'get' | 'subscribe'>;

export function createValueStore<T>(initial: T): ValueStore<T> {
  let value = initial;
  const listeners = new Set<() => void>();
  return {
    get: () => value,
    set(next) {
      if (Object.is(value, next)) return;
      value = next;
      // Over a copy: a listener may stop listening, or start another, while it runs.
      for (const listener of [...listeners]) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
  };
}

/** React hook: the store's value, or a part of it, redrawn when it changes. */
export function useValueStore<T>(store: ReadableStore<T>): T;
export function useValueStore<T, S>(store: ReadableStore<T>, select: (value: T) => S): S;
export function useValueStore<T, S>(store: ReadableStore<T>, select?: (value: T) => S): T | S {
  return useSyncExternalStore<T | S>(store.subscribe, select ? () => select(store.get()) : store.get);
}
