import { afterEach, describe, expect, it } from 'vitest';
import { call, installTransport, resetBridgeForTests } from './client';

afterEach(() => resetBridgeForTests());

describe('bridge client', () => {
  it('sends calls made before the channel is up, in order, and matches answers by id', async () => {
    const sent: Array<{ id: number; method: string; params: unknown }> = [];
    let deliver: (text: string) => void = () => {};
    const first = call('app.info');
    const second = call('dialog.confirm', { message: 'Delete?' });
    installTransport({ send: (t) => sent.push(JSON.parse(t)), onMessage: (h) => (deliver = h) });
    expect(sent.map((m) => m.method)).toEqual(['app.info', 'dialog.confirm']);
    deliver(JSON.stringify({ id: sent[1].id, result: true }));
    deliver(JSON.stringify({ id: sent[0].id, error: { message: 'database is locked' } }));
    await expect(second).resolves.toBe(true);
    await expect(first).rejects.toThrow('database is locked');
  });
});
