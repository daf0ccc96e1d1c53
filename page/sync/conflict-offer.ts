// When the conflict dialog is up. It comes up by itself while some conflict has not been put off,
// wherever the writer is; "Decide later" puts off every conflict then waiting (they stay in the
// core's list, and a later cycle that finds the same ones does not bring the dialog back); the
// sync control brings it back on request. A conflict the writer has not seen brings it back too.
import { createValueStore, useValueStore } from '@/lib/value-store';

export interface ConflictOffer {
  /** Conflicts the writer put off. */
  deferred: ReadonlySet<string>;
  /** Asked for from the sync control, put-off conflicts included. */
  requested: boolean;
}

export const conflictOffer = createValueStore<ConflictOffer>({ deferred: new Set(), requested: false });

export function useConflictOffer(): ConflictOffer {
  return useValueStore(conflictOffer);
}

export function offersDialog(offer: ConflictOffer, ids: readonly string[]): boolean {
  return ids.length > 0 && (offer.requested || ids.some((id) => !offer.deferred.has(id)));
}

/** The first conflict the writer has not put off, else the first. */
export function firstUnseen(offer: ConflictOffer, ids: readonly string[]): number {
  return Math.max(0, ids.findIndex((id) => !offer.deferred.has(id)));
}

export function decideLater(ids: readonly string[]) {
  conflictOffer.set({ deferred: new Set([...conflictOffer.get().deferred, ...ids]), requested: false });
}

export function showConflicts() {
  conflictOffer.set({ ...conflictOffer.get(), requested: true });
}

/** Forgets what was put off and is no longer waiting: a conflict found again later is offered. */
export function keepOnlyWaiting(ids: readonly string[]) {
  const { deferred, requested } = conflictOffer.get();
  const kept = [...deferred].filter((id) => ids.includes(id));
  const stillRequested = requested && ids.length > 0;
  if (kept.length !== deferred.size || stillRequested !== requested) conflictOffer.set({ deferred: new Set(kept), requested: stillRequested });
}
