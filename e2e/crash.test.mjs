// Crash safety: the program is killed (SIGKILL) at a random moment while text is typed and saved.
// Every database must pass SQLite's integrity check and hold at least the text of the last save
// the program reported as finished ("[editor] saved scene …" in its log), and never text that was
// not typed. CRASH_RUNS sets the number of runs (`make test-crash` runs 100).
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { describe, it } from 'node:test';
import { launchVelnor } from './harness.mjs';
import { focusEnd, makeStory, openScene, openStory, query } from './editor-support.mjs';

const RUNS = Number(process.env.CRASH_RUNS ?? 3);

// The typed words are numbered, so the stored text shows how far it got and that nothing is out
// of place.
function typedWords(html) {
  return [...html.matchAll(/w(\d+)/g)].map((m) => Number(m[1]));
}

async function crashOnce(run) {
  const dataDir = mkdtempSync(path.join(os.tmpdir(), 'velnor-crash-'));
  try {
    const app = await launchVelnor({ dataDir });
    const closed = new Promise((r) => app.child.once('close', r));
    // Saves often, so that kills land before, during and after them.
    await app.call('settings.update', { settings: { auto_save_interval: 100 } });
    const { sceneIds } = await makeStory(app, { title: `Crash ${run}` });
    await openStory(app, `Crash ${run}`);
    await openScene(app, sceneIds[0]);
    await focusEnd(app);

    // Somewhere between a fraction of a second and a few seconds into the typing.
    const killAfter = 300 + Math.floor(Math.random() * 3000);
    let killed = false;
    const typing = (async () => {
      for (let n = 1; !killed; n += 1) {
        await app.page.keyboard.type(`w${n} `).catch(() => {});
        // Pauses of varying length, some past the autosave delay.
        await new Promise((r) => setTimeout(r, Math.floor(Math.random() * 200)));
      }
    })();
    await new Promise((r) => setTimeout(r, killAfter));
    killed = true;
    process.kill(-app.child.pid, 'SIGKILL');
    app.browser.disconnect();
    await closed;
    await typing;

    const file = path.join(dataDir, 'velnor.db');
    assert.deepEqual(query(file, 'PRAGMA integrity_check;'), [{ integrity_check: 'ok' }], `run ${run}`);
    const [scene] = query(file, 'SELECT content, word_count FROM scenes WHERE id = :id;', { id: sceneIds[0] });
    const stored = typedWords(scene.content ?? '');
    // In the order typed, none missing, none invented; the last word may have been saved half typed.
    const whole = stored.length > 0 && String(stored.length).startsWith(String(stored.at(-1)));
    const expected = stored.map((_, i) => i + 1);
    if (whole) expected[expected.length - 1] = stored.at(-1);
    assert.deepEqual(stored, expected, `run ${run}: ${scene.content}`);
    const reports = [...app.logs.join('').matchAll(/\[editor\] saved scene (\S+) \((\d+) words\)/g)].filter(
      (m) => m[1] === sceneIds[0],
    );
    const reported = reports.length ? Number(reports.at(-1)[2]) : 0;
    // A save may hold a word cut after its first letter ("w1 w" is two words), so the stored text's
    // own words are counted, not only the numbered ones.
    const storedWords = (scene.content ?? '').replace(/<[^>]*>/g, ' ').split(/\s+/).filter(Boolean).length;
    assert.ok(storedWords >= reported, `run ${run}: ${storedWords} words stored, ${reported} reported saved: ${scene.content}`);
    assert.ok(scene.word_count >= reported, `run ${run}: count ${scene.word_count} < ${reported}`);
    return reports.length;
  } finally {
    rmSync(dataDir, { recursive: true, force: true });
  }
}

describe('a crash while typing', () => {
  it(`keeps every reported save and an intact database (${RUNS} runs)`, async () => {
    let saves = 0;
    for (let run = 1; run <= RUNS; run += 1) saves += await crashOnce(run);
    // The kills must land while saves happen, or the test proves nothing.
    assert.ok(saves > 0, 'no save was reported before any kill');
  });
});
