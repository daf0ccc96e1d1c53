// Why the library could not be read, when it could not (a damaged database): the screens show
// that message instead of an empty library, so a writer never takes a read failure for lost work.
import { createValueStore, useValueStore } from '../value-store';

const failure = createValueStore<string | null>(null);

export function setLibraryLoadFailure(message: string | null): void {
  failure.set(message);
}

export function useLibraryLoadFailure(): string | null {
  return useValueStore(failure);
}
