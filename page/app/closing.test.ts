import { describe, expect, it } from 'vitest';
import { SceneSaves, type Timers } from '@/editor/scene-saves';
import type { CloseHook } from '@/lib/close-hooks';
import { closeQuestion, putBackRecovered, UNATTENDED_RETRY_MS, WindowCloser } from './closing';

const idleTimers: Timers = { set: () => null, clear: () => undefined };

interface Case {
  name: string;
  /** How many scene saves fail before the database answers again. */
  failingSaves: number;
  unattended?: boolean;
  /** The writer's answer to the question, if one is asked. */
  answer?: boolean;
  /** A SIGTERM arrives while the question waits. */
  terminatedDuringQuestion?: boolean;
  hookFails?: string;
  calls: string[];
  question?: string;
  kept?: string[];
}

const cases: Case[] = [
  {
    name: 'closes once everything is saved',
    failingSaves: 0,
    calls: ['app.closePending', 'app.closeReady'],
  },
  {
    name: 'asks when a save fails, and Cancel keeps the window',
    failingSaves: 99,
    answer: false,
    calls: ['app.closePending', 'dialog.confirm', 'app.closeCancelled'],
    question: 'Velnor could not save your latest changes: database is locked. Close anyway?',
  },
  {
    name: 'asks when a save fails, and OK closes, keeping the text for the next start',
    failingSaves: 99,
    answer: true,
    calls: ['app.closePending', 'dialog.confirm', 'recovery.write', 'app.closeReady'],
    kept: ['<p>Newest</p>'],
  },
  {
    name: 'asks when a close hook fails (a field that could not be saved)',
    failingSaves: 0,
    hookFails: 'disk full',
    answer: false,
    calls: ['app.closePending', 'dialog.confirm', 'app.closeCancelled'],
    question: 'Velnor could not save your latest changes: disk full. Close anyway?',
  },
  {
    name: 'unattended: tries again and closes once the save succeeds',
    failingSaves: 2,
    unattended: true,
    calls: ['app.closePending', 'app.closeReady'],
  },
  {
    name: 'unattended: keeps the newest text in the recovery file when saving keeps failing',
    failingSaves: 99,
    unattended: true,
    calls: ['app.closePending', 'recovery.write', 'app.closeReady'],
    kept: ['<p>Newest</p>'],
  },
  {
    name: 'a SIGTERM while the question waits closes without an answer, keeping the text',
    failingSaves: 99,
    terminatedDuringQuestion: true,
    calls: ['app.closePending', 'dialog.confirm', 'recovery.write', 'app.closeReady'],
    kept: ['<p>Newest</p>'],
  },
];

describe('closing the window', () => {
  it.each(cases)('$name', async (c) => {
    let failures = c.failingSaves;
    let now = 0;
    const calls: Array<[string, unknown]> = [];
    const saves = new SceneSaves(async () => {
      if (failures-- > 0) throw new Error('database is locked');
    }, idleTimers);
    let closer!: WindowCloser;
    const call = async (method: string, params?: unknown) => {
      calls.push([method, params]);
      if (method === 'dialog.confirm') {
        if (c.terminatedDuringQuestion) {
          void closer.request(true);
          return false;
        }
        return c.answer;
      }
      return null;
    };
    const hooks: CloseHook[] = [
      // The editor's hook: the open scene's unsaved text is saved at once.
      () => void saves.save('A', '<p>Newest</p>', 1),
      () => (c.hookFails ? Promise.reject(new Error(c.hookFails)) : undefined),
    ];
    // An older save of the same scene failed earlier: only the newest text may be kept.
    await saves.save('A', '<p>Older</p>', 1).catch(() => undefined);
    failures = c.failingSaves;
    closer = new WindowCloser({
      call,
      saves,
      hooks: () => hooks,
      titleOf: () => 'Dusk',
      now: () => now,
      sleep: async (ms) => {
        now += ms;
      },
      every: () => () => undefined,
    });
    await closer.request(c.unattended ?? false);

    expect(calls.map(([m]) => m).filter((m, i, all) => m !== 'app.closePending' || all.indexOf(m) === i)).toEqual(c.calls);
    if (c.question) expect(calls.find(([m]) => m === 'dialog.confirm')![1]).toEqual({ message: c.question });
    const written = calls.find(([m]) => m === 'recovery.write')?.[1] as { scenes: { content: string; title: string }[] } | undefined;
    expect(written?.scenes.map((s) => s.content)).toEqual(c.kept);
    if (written) expect(written.scenes[0]).toMatchObject({ sceneId: 'A', title: 'Dusk', wordCount: 1 });
    if (c.unattended && c.kept) expect(now).toBeGreaterThanOrEqual(UNATTENDED_RETRY_MS);
  });

  it('tells the host it is alive while a save waits, and stops when done', async () => {
    let beat: (() => void) | null = null;
    let release!: () => void;
    const saves = new SceneSaves(() => new Promise<void>((resolve) => (release = resolve)), idleTimers);
    const calls: string[] = [];
    const closer = new WindowCloser({
      call: async (method) => void calls.push(method),
      saves,
      hooks: () => [() => void saves.save('A', '<p>x</p>', 1)],
      titleOf: () => '',
      every: (run) => {
        beat = run;
        return () => (beat = null);
      },
    });
    const closing = closer.request(false);
    await new Promise((r) => setTimeout(r, 0));
    beat!();
    beat!();
    expect(calls).toEqual(['app.closePending', 'app.closePending', 'app.closePending']);
    release();
    await closing;
    expect(calls.at(-1)).toBe('app.closeReady');
    expect(beat).toBeNull();
  });

  it('writes the question without a doubled full stop', () => {
    expect(closeQuestion('disk I/O error.')).toBe('Velnor could not save your latest changes: disk I/O error. Close anyway?');
  });
});

describe('putting back recovered text at start', () => {
  it('adopts each text as unsaved, says so, and removes the file once all are saved', async () => {
    const calls: Array<[string, unknown]> = [];
    const settle: Array<() => void> = [];
    const saves = new SceneSaves(() => new Promise<void>((resolve) => settle.push(resolve)), idleTimers);
    const recovered = [
      { sceneId: 'A', title: 'Dusk', content: '<p>Kept one</p>', wordCount: 2 },
      { sceneId: 'B', title: '', content: '<p>Kept two</p>', wordCount: 2 },
    ];
    await putBackRecovered({
      call: async (method, params) => {
        calls.push([method, params]);
        return method === 'recovery.read' ? recovered : null;
      },
      saves,
    });
    expect(saves.unconfirmed('A')).toEqual({ content: '<p>Kept one</p>', wordCount: 2 });
    expect(calls.map(([m]) => m)).toEqual(['recovery.read', 'dialog.alert']);
    expect(calls[1][1]).toEqual({
      message: 'Velnor could not save your latest changes when it last closed. They have been put back into: Dusk, Untitled Scene.',
    });
    settle[0]();
    await new Promise((r) => setTimeout(r, 0));
    expect(calls.map(([m]) => m)).not.toContain('recovery.discard');
    settle[1]();
    await new Promise((r) => setTimeout(r, 0));
    expect(calls.map(([m]) => m)).toContain('recovery.discard');
  });

  it('does nothing without a recovery file', async () => {
    const calls: string[] = [];
    await putBackRecovered({
      call: async (method) => {
        calls.push(method);
        return [];
      },
      saves: new SceneSaves(async () => undefined, idleTimers),
    });
    expect(calls).toEqual(['recovery.read']);
  });
});
