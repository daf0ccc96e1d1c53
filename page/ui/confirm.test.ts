import { afterEach, describe, expect, it, vi } from 'vitest';

const calls: Array<{ method: string; params: unknown }> = [];
vi.mock('../lib/bridge', () => ({
  call: (method: string, params: unknown) => {
    calls.push({ method, params });
    return Promise.resolve(null);
  },
}));

const { reportFailure } = await import('./confirm');

describe('reportFailure', () => {
  afterEach(() => {
    calls.length = 0;
    vi.restoreAllMocks();
  });

  it("tells the writer what failed, with the core's message", async () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await Promise.reject(new Error('database is locked')).catch(reportFailure('Archiving the story'));
    expect(calls).toEqual([{ method: 'dialog.alert', params: { message: 'Archiving the story failed: database is locked' } }]);
    expect(logged).toHaveBeenCalledWith('[archiving the story]', 'database is locked');
  });
});
