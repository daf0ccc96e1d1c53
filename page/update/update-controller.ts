// The update flow: a check 3 s after start and every 4 hours, the offer, the download with its
// percentage, the hand-over to the installer and the restart. The host's update service does the
// network, the signature check and the installer; this keeps the state the banners show.
import { createValueStore, useValueStore } from '@/lib/value-store';

export type UpdateStatus = 'idle' | 'checking' | 'available' | 'downloading' | 'error';

export interface UpdateState {
  status: UpdateStatus;
  version: string | null;
  error: string | null;
  progress: number;
}

/** What the host's update check answers when a newer version is offered. */
export interface UpdateDescriptor {
  available: boolean;
  version: string;
  currentVersion?: string;
  notes?: string | null;
  date?: string | null;
}

export type DownloadEvent =
  | { event: 'Started'; contentLength?: number | null }
  | { event: 'Progress'; chunkLength: number }
  | { event: 'Finished' };

/** The host services the flow uses. */
export interface UpdateHost {
  check(): Promise<UpdateDescriptor | null>;
  downloadAndInstall(update: UpdateDescriptor, onEvent: (event: DownloadEvent) => void): Promise<void>;
  restart(): Promise<void>;
}

export interface Timers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
  setInterval(fn: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
}

export const FIRST_CHECK_DELAY_MS = 3000;
export const CHECK_INTERVAL_MS = 4 * 60 * 60 * 1000;
export const CHECK_FAILED = 'Update check failed';
export const UPDATE_FAILED = 'Update failed';

const browserTimers: Timers = {
  setTimeout: (fn, ms) => window.setTimeout(fn, ms),
  clearTimeout: (h) => window.clearTimeout(h as number),
  setInterval: (fn, ms) => window.setInterval(fn, ms),
  clearInterval: (h) => window.clearInterval(h as number),
};

function reasonOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export class UpdateController {
  private readonly state = createValueStore<UpdateState>({ status: 'idle', version: null, error: null, progress: 0 });
  private handle: UpdateDescriptor | null = null;

  constructor(private readonly host: UpdateHost) {}

  readonly getState: () => UpdateState = this.state.get;

  readonly subscribe: (listener: () => void) => () => void = this.state.subscribe;

  private set(next: Partial<UpdateState>) {
    this.state.set({ ...this.state.get(), ...next });
  }

  /**
   * Schedules the first check and the four-hourly one; the returned function cancels both, and a
   * timer that still fires after that runs nothing. A scheduled check is skipped while an update
   * downloads: it would put the offer banner back over the progress.
   */
  start(timers: Timers = browserTimers): () => void {
    let stopped = false;
    const scheduled = () => {
      if (stopped || this.getState().status === 'downloading') return;
      void this.checkNow();
    };
    const first = timers.setTimeout(scheduled, FIRST_CHECK_DELAY_MS);
    const every = timers.setInterval(scheduled, CHECK_INTERVAL_MS);
    return () => {
      stopped = true;
      timers.clearTimeout(first);
      timers.clearInterval(every);
    };
  }

  checkNow = async (): Promise<void> => {
    this.set({ status: 'checking', error: null });
    try {
      const update = await this.host.check();
      if (update) {
        this.handle = update;
        this.set({ status: 'available', version: update.version });
        console.log('[updater] check result:', `update available: ${update.version}`);
      } else {
        this.set({ status: 'idle' });
        console.log('[updater] check result:', 'no update');
      }
    } catch (error) {
      // The service's own reason goes to the console; the banner shows the fixed text.
      console.error('[updater] check failed:', reasonOf(error));
      this.set({ status: 'error', error: CHECK_FAILED });
    }
  };

  install = async (): Promise<void> => {
    const update = this.handle;
    if (!update) return;
    this.set({ status: 'downloading', progress: 0 });
    let total = 0;
    let received = 0;
    try {
      await this.host.downloadAndInstall(update, (event) => {
        if (event.event === 'Started') {
          total = event.contentLength ?? 0;
        } else if (event.event === 'Progress') {
          received += event.chunkLength;
          // Not capped: a total smaller than what arrived shows more than 100.
          if (total > 0) this.set({ progress: Math.round((received * 100) / total) });
        }
      });
      console.log('[updater] installed, restarting');
      await this.host.restart();
    } catch (error) {
      console.error('[updater] install failed:', reasonOf(error));
      this.set({ status: 'error', error: UPDATE_FAILED });
    }
  };

  dismiss = (): void => {
    this.handle = null;
    this.set({ status: 'idle', version: null, error: null });
  };
}

export function useUpdateState(controller: UpdateController): UpdateState {
  return useValueStore({ get: controller.getState, subscribe: controller.subscribe });
}
