// Why the library could not be read, when it could not (a damaged database): the screens show
// that message instead of an empty library, so a writer never takes a read failure for lost work.
import { useSyncExternalStore } from 'react';

let failure: string | null = null;
const listeners = new Set<() => void>();

export function setLibraryLoadFailure(message: string | null): void {
  if (failure === message) return;
  failure = message;
  listeners.forEach((l) => l());
}

export function useLibraryLoadFailure(): string | null {
  return useSyncExternalStore(
    (l) => {
      listeners.add(l);
      return () => listeners.delete(l);
    },
    () => failure,
  );
}
