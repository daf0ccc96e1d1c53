import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  CHECK_INTERVAL_MS,
  FIRST_CHECK_DELAY_MS,
  UpdateController,
  type DownloadEvent,
  type UpdateDescriptor,
  type UpdateHost,
} from './update-controller';

const offer: UpdateDescriptor = { available: true, version: '0.2.4', currentVersion: '0.2.3' };

/** A host whose answers the test settles by hand. */
function scriptedHost() {
  const checks: Array<{ resolve: (v: UpdateDescriptor | null) => void; reject: (e: unknown) => void }> = [];
  const downloads: Array<{
    emit: (e: DownloadEvent) => void;
    resolve: () => void;
    reject: (e: unknown) => void;
  }> = [];
  const host: UpdateHost = {
    check: () => new Promise((resolve, reject) => checks.push({ resolve, reject })),
    downloadAndInstall: (_update, onEvent) =>
      new Promise((resolve, reject) => downloads.push({ emit: onEvent, resolve, reject })),
    restart: vi.fn(async () => {}),
  };
  return { host, checks, downloads };
}

/** A controller whose check has offered 0.2.4. */
async function offered() {
  const scripted = scriptedHost();
  const c = new UpdateController(scripted.host);
  const check = c.checkNow();
  scripted.checks[0].resolve(offer);
  await check;
  return { ...scripted, c };
}

async function settle() {
  await Promise.resolve();
  await Promise.resolve();
}

let logs: string[];
beforeEach(() => {
  logs = [];
  vi.spyOn(console, 'log').mockImplementation((...a) => void logs.push(a.join(' ')));
  vi.spyOn(console, 'error').mockImplementation((...a) => void logs.push(a.join(' ')));
});
afterEach(() => vi.restoreAllMocks());

describe('UpdateController', () => {
  it('offers a newer version, and says so on the console', async () => {
    const { host, checks } = scriptedHost();
    const c = new UpdateController(host);
    const done = c.checkNow();
    expect(c.getState().status).toBe('checking');
    checks[0].resolve(offer);
    await done;
    expect(c.getState()).toMatchObject({ status: 'available', version: '0.2.4', error: null });
    expect(logs).toEqual(['[updater] check result: update available: 0.2.4']);
  });

  it('goes back to idle when nothing is offered', async () => {
    const { host, checks } = scriptedHost();
    const c = new UpdateController(host);
    const done = c.checkNow();
    checks[0].resolve(null);
    await done;
    expect(c.getState().status).toBe('idle');
    expect(logs).toEqual(['[updater] check result: no update']);
  });

  it("shows the fixed failure text and logs the service's reason", async () => {
    const { host, checks } = scriptedHost();
    const c = new UpdateController(host);
    const done = c.checkNow();
    checks[0].reject(new Error('The release manifest is not JSON'));
    await done;
    expect(c.getState()).toMatchObject({ status: 'error', error: 'Update check failed' });
    expect(logs).toEqual(['[updater] check failed: The release manifest is not JSON']);
  });

  it.each([
    { name: '1000 bytes in 333/333/334', total: 1000, chunks: [333, 333, 334], shown: [33, 67, 100] },
    { name: 'an unknown total stays at 0', total: 0, chunks: [500, 500], shown: [0, 0] },
    { name: 'a total smaller than what arrives is not capped', total: 100, chunks: [80, 70], shown: [80, 150] },
  ])('counts progress: $name', async ({ total, chunks, shown }) => {
    const { host, downloads, c } = await offered();
    const install = c.install();
    expect(c.getState()).toMatchObject({ status: 'downloading', progress: 0 });
    downloads[0].emit({ event: 'Started', contentLength: total });
    const seen: number[] = [];
    for (const chunkLength of chunks) {
      downloads[0].emit({ event: 'Progress', chunkLength });
      seen.push(c.getState().progress);
    }
    downloads[0].emit({ event: 'Finished' });
    expect(seen).toEqual(shown);
    expect(host.restart).not.toHaveBeenCalled();
    downloads[0].resolve();
    await install;
    expect(host.restart).toHaveBeenCalledTimes(1);
  });

  it('reports a failed download as "Update failed" and does not restart', async () => {
    const { host, downloads, c } = await offered();
    const install = c.install();
    downloads[0].reject(new Error("The installer's signature does not verify"));
    await install;
    expect(c.getState()).toMatchObject({ status: 'error', error: 'Update failed' });
    expect(host.restart).not.toHaveBeenCalled();
    expect(logs.at(-1)).toBe("[updater] install failed: The installer's signature does not verify");
  });

  it('installs nothing without an offer, and forgets the offer on dismiss', async () => {
    const { host, checks, downloads } = scriptedHost();
    const c = new UpdateController(host);
    await c.install();
    expect(downloads).toHaveLength(0);
    const check = c.checkNow();
    checks[0].resolve(offer);
    await check;
    c.dismiss();
    expect(c.getState()).toEqual({ status: 'idle', version: null, error: null, progress: 0 });
    await c.install();
    expect(downloads).toHaveLength(0);
  });

  describe('schedule', () => {
    beforeEach(() => vi.useFakeTimers());
    afterEach(() => vi.useRealTimers());

    it('checks 3 s after start and then every 4 hours, and not after it is stopped', async () => {
      const { host, checks } = scriptedHost();
      const c = new UpdateController(host);
      const stop = c.start();
      vi.advanceTimersByTime(FIRST_CHECK_DELAY_MS - 1);
      expect(checks).toHaveLength(0);
      vi.advanceTimersByTime(1);
      expect(checks).toHaveLength(1);
      checks[0].resolve(null);
      await settle();
      vi.advanceTimersByTime(CHECK_INTERVAL_MS);
      expect(checks).toHaveLength(2);
      stop();
      vi.advanceTimersByTime(CHECK_INTERVAL_MS * 3);
      expect(checks).toHaveLength(2);
    });

    it('skips a scheduled check while an update downloads', async () => {
      const { host, checks, downloads } = scriptedHost();
      const c = new UpdateController(host);
      c.start();
      vi.advanceTimersByTime(FIRST_CHECK_DELAY_MS);
      checks[0].resolve(offer);
      await settle();
      void c.install();
      downloads[0].emit({ event: 'Started', contentLength: 10 });
      vi.advanceTimersByTime(CHECK_INTERVAL_MS);
      expect(checks).toHaveLength(1);
      expect(c.getState().status).toBe('downloading');
    });

    it('runs the scheduled check after a dismissed offer, which offers it again', async () => {
      const { host, checks } = scriptedHost();
      const c = new UpdateController(host);
      c.start();
      vi.advanceTimersByTime(FIRST_CHECK_DELAY_MS);
      checks[0].resolve(offer);
      await settle();
      c.dismiss();
      vi.advanceTimersByTime(CHECK_INTERVAL_MS);
      checks[1].resolve(offer);
      await settle();
      expect(c.getState()).toMatchObject({ status: 'available', version: '0.2.4' });
    });
  });
});
