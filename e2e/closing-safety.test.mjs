// Typed text is never lost while the database is locked (another program, a busy disk): not when
// the editor view is left and opened again during a slow save, not when the window is closed and
// the close-time save fails (the writer is asked and may keep the window), not when the session
// ends the program with SIGTERM (the text goes to a recovery file and comes back at the next start).
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, describe, it } from 'node:test';
import { launchVelnor } from './harness.mjs';
import {
  databaseFile,
  editorHtml,
  focusEnd,
  holdWriteLock,
  makeStory,
  openScene,
  openStory,
  query,
  saveState,
  waitForRows,
  waitForSaved,
} from './editor-support.mjs';

const QUESTION = /^Velnor could not save your latest changes: .+\. Close anyway\?$/;

async function waitFor(check, what, timeout = 30_000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

async function waitForSaving(app) {
  await app.page.waitForFunction(() => document.querySelector('[data-testid="editor-save-state"]')?.textContent === 'Saving…');
}

/** Velnor's own process: the child of the xvfb-run shell the harness started. */
function velnorPid(app) {
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const match = stat.match(/^\d+ \((.*)\) \S (\d+)/);
      if (match && match[1] === 'velnor' && Number(match[2]) === app.child.pid) return Number(entry);
    } catch {
      /* the process ended meanwhile */
    }
  }
  throw new Error('the velnor process was not found');
}

function exitCode(app) {
  return new Promise((resolve) =>
    app.child.exitCode !== null ? resolve(app.child.exitCode) : app.child.once('exit', (code) => resolve(code)),
  );
}

async function story(app, title) {
  const made = await makeStory(app, { title, scenes: [{ title: 'Dusk', content: '<p>Old</p>' }] });
  await openStory(app, title);
  await openScene(app, made.sceneIds[0]);
  await focusEnd(app);
  return made;
}

describe('typed text and a locked database', () => {
  const dataDirs = [];
  const freshDir = () => {
    const dir = mkdtempSync(path.join(os.tmpdir(), 'velnor-e2e-safety-'));
    dataDirs.push(dir);
    return dir;
  };
  after(() => dataDirs.forEach((dir) => rmSync(dir, { recursive: true, force: true })));

  it('opens the newest text, unsaved, when the editor view comes back during a slow save', async () => {
    const app = await launchVelnor({ env: { VELNOR_FAKE_CLOCK: 'now' } });
    try {
      const { sceneIds: [sceneId] } = await story(app, 'Harbour');
      const { page } = app;
      const lock = await holdWriteLock(databaseFile(app));
      try {
        await page.keyboard.type(' one');
        await waitForSaving(app);
        // A full-area tab closes the editor view; coming back builds a new one.
        await page.click('[data-testid="tab-corkboard"]');
        await page.waitForFunction(() => !document.querySelector('[data-testid="scene-editor"]'));
        await page.click('[data-testid="tab-structure"]');
        await page.waitForSelector('[data-testid="scene-editor"] .ProseMirror');
        assert.equal(await editorHtml(app), '<p>Old one</p>');
        assert.notEqual(await saveState(app), 'Saved');
        await focusEnd(app);
        await page.keyboard.type(' two');
      } finally {
        await lock.release();
      }
      await waitForRows(app, 'SELECT content FROM scenes WHERE id = :id;', { id: sceneId }, (rows) =>
        rows[0]?.content === '<p>Old one two</p>',
      );
      await waitForSaved(app);
      assert.equal(await editorHtml(app), '<p>Old one two</p>');
    } finally {
      await app.close();
    }
  });

  it('keeps the window when the close-time save fails and the writer cancels, and closes once saved', async () => {
    const app = await launchVelnor({ dataDir: freshDir(), env: { VELNOR_FAKE_CLOCK: 'now' } });
    try {
      const { sceneIds: [sceneId], chapterId } = await story(app, 'Lantern');
      const { page } = app;
      const lock = await holdWriteLock(databaseFile(app));
      try {
        await page.keyboard.type(' kept');
        await waitForSaving(app);
        // The restart service closes the window through the close button's handshake. No answer
        // is scripted: the question is answered with Cancel.
        await app.call('process.restart');
        const question = await waitFor(
          async () => (await app.call('test.recorded')).find((r) => r.kind === 'confirm'),
          'the question',
        );
        assert.match(question.text, QUESTION);
        // The window stayed: the page still answers, the process still runs.
        assert.equal((await app.call('app.info')).name, 'Velnor');
        assert.equal(app.child.exitCode, null);
      } finally {
        await lock.release();
      }
      // The unconfirmed text is tried again with the window open.
      await waitForRows(app, 'SELECT content FROM scenes WHERE id = :id;', { id: sceneId }, (rows) =>
        rows[0]?.content === '<p>Old kept</p>',
        20_000,
      );

      // A chapter note typed and not yet left is saved by the close as well.
      await page.evaluate(() => {
        const button = [...document.querySelectorAll('button')].find(
          (b) => b.title === 'Chapter details' || b.getAttribute('aria-label') === 'Chapter details',
        );
        button.click();
      });
      await page.waitForSelector('textarea[name="chapter-notes"]');
      await page.focus('textarea[name="chapter-notes"]');
      await page.keyboard.type('Storm comes later');
      await app.call('process.restart');
      assert.equal(await exitCode(app), 0);
      assert.deepEqual(query(databaseFile(app), 'SELECT notes FROM chapters WHERE id = :id;', { id: chapterId }), [
        { notes: 'Storm comes later' },
      ]);
    } finally {
      await app.close();
    }
  });

  it('still closes a page that stops answering, after the deadline', async () => {
    const app = await launchVelnor();
    try {
      // The page asks for the close and then hangs: no sign of life reaches the host.
      void app.page
        .evaluate(() => {
          void window.__velnor.call('process.restart');
          for (const end = Date.now() + 120_000; Date.now() < end; );
        })
        .catch(() => undefined);
      assert.equal(await exitCode(app), 0);
    } finally {
      await app.close();
    }
  });

  it('on SIGTERM during a failing save keeps the text in a recovery file, exits with 0, and the next start puts it back', async () => {
    const dataDir = freshDir();
    const recoveryFile = path.join(dataDir, 'velnor-recovery.json');
    let sceneId;
    const first = await launchVelnor({ dataDir, env: { VELNOR_FAKE_CLOCK: 'now' } });
    let lock;
    try {
      ({ sceneIds: [sceneId] } = await story(first, 'Lighthouse'));
      lock = await holdWriteLock(path.join(dataDir, 'velnor.db'));
      await first.page.keyboard.type(' at logout');
      await waitForSaving(first);
      process.kill(velnorPid(first), 'SIGTERM');
      assert.equal(await exitCode(first), 0);
      assert.match(first.logs.join(''), /\[close\] kept 1 unsaved scene text/);
    } finally {
      await lock?.release();
      await first.close();
    }
    const kept = JSON.parse(readFileSync(recoveryFile, 'utf8'));
    assert.deepEqual(kept.scenes, [{ sceneId, title: 'Dusk', content: '<p>Old at logout</p>', wordCount: 3 }]);
    assert.deepEqual(query(path.join(dataDir, 'velnor.db'), 'SELECT content FROM scenes WHERE id = :id;', { id: sceneId }), [
      { content: '<p>Old</p>' },
    ]);

    const second = await launchVelnor({ dataDir, env: { VELNOR_FAKE_CLOCK: 'now' } });
    try {
      const alert = await waitFor(
        async () => (await second.call('test.recorded')).find((r) => r.kind === 'alert'),
        'the message about the recovered text',
      );
      assert.equal(
        alert.text,
        'Velnor could not save your latest changes when it last closed. They have been put back into: Dusk.',
      );
      await waitForRows(second, 'SELECT content FROM scenes WHERE id = :id;', { id: sceneId }, (rows) =>
        rows[0]?.content === '<p>Old at logout</p>',
      );
      await waitFor(() => !existsSync(recoveryFile), 'the recovery file to go');
      await openStory(second, 'Lighthouse');
      await openScene(second, sceneId);
      assert.equal(await editorHtml(second), '<p>Old at logout</p>');
    } finally {
      await second.close();
    }
  });
});
