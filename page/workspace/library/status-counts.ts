// Each story's scene count per status, as the core works it out (library.sceneStatusCounts),
// asked again once after any run of library changes while a story card is shown, rather than
// once per change or per card.
import { useEffect } from 'react';
import { call } from '@/lib/bridge';
import { libraryMirror } from '@/lib/stores';
import { createValueStore, useValueStore } from '@/lib/value-store';

type Counts = Record<string, Record<string, number>>;

const counts = createValueStore<Counts>({});
let asked = false;
let cards = 0;
let stopListening: (() => void) | null = null;

function ask(): void {
  if (asked) return;
  asked = true;
  queueMicrotask(() => {
    asked = false;
    call('library.sceneStatusCounts').then(
      (next) => counts.set(next),
      (error: Error) => console.error('[library]', error.message),
    );
  });
}

/** The story's counts by status id; none until the core has answered. */
export function useStatusCounts(storyId: string): Record<string, number> | undefined {
  useEffect(() => {
    if (cards++ === 0) {
      stopListening = libraryMirror.subscribe(ask);
      ask();
    }
    return () => {
      if (--cards === 0) {
        stopListening?.();
        stopListening = null;
      }
    };
  }, []);
  return useValueStore(counts, (all) => all[storyId]);
}
