// The data folder on a disk that fills up while the writer types: nothing typed is lost. Saves
// fail with the database's or the system's reason and the text stays unconfirmed, shown unsaved;
// the close asks first; an export and the rolling backup fail without leaving a partial file; once
// there is room again the next save stores the text, and it is there after a restart.
//
// As root (CI) the folder is a small tmpfs mounted for the test and filled with a file; otherwise
// (or with VELNOR_FULL_DISK=fake) a test switch makes every file write of the program, the
// database's included, fail with ENOSPC. The test prints which of the two ran.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { closeSync, existsSync, mkdirSync, mkdtempSync, openSync, readdirSync, readFileSync, rmSync, unlinkSync, writeSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, describe, it } from 'node:test';
import { launchVelnor } from './harness.mjs';
import { databaseFile, editorHtml, focusEnd, makeStory, openScene, openStory, prose, saveState, waitForRows, waitForSaved } from './editor-support.mjs';
import { exportButton, openExportFromNavigator, waitFor } from './export-support.mjs';

const FULL = /database or disk is full|No space left on device/;

/** A tmpfs of a few megabytes, filled by one file until the system refuses another byte. */
function tmpfsDisk(mountPoint) {
  execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=4m', 'tmpfs', mountPoint]);
  const filler = path.join(mountPoint, 'filler');
  return {
    kind: 'a 4 MB tmpfs',
    real: true,
    root: mountPoint,
    async fill() {
      const fd = openSync(filler, 'w');
      try {
        for (const size of [1 << 16, 1 << 12, 1]) {
          const chunk = Buffer.alloc(size, 0x2e);
          for (;;) {
            try {
              writeSync(fd, chunk);
            } catch (error) {
              if (error.code !== 'ENOSPC') throw error;
              break;
            }
          }
        }
      } finally {
        closeSync(fd);
      }
    },
    async free() {
      unlinkSync(filler);
    },
    dispose() {
      try {
        execFileSync('umount', [mountPoint]);
      } catch {
        // A program of a failed run may still hold a file there: detach it now, gone once closed.
        execFileSync('umount', ['-l', mountPoint]);
      }
    },
  };
}

/** The program's failing files, under the database as under every other file it writes. */
function fakeDisk(folder) {
  return {
    kind: 'the failing fake (test switches)',
    real: false,
    root: folder,
    async fill(app) {
      await app.call('test.failFiles', { step: 'write' });
    },
    async free(app) {
      await app.call('test.failFiles', {});
    },
    dispose() {},
  };
}

function makeDisk() {
  const folder = mkdtempSync(path.join(os.tmpdir(), 'velnor-e2e-full-'));
  if (process.getuid?.() === 0 && process.env.VELNOR_FULL_DISK !== 'fake') {
    try {
      return tmpfsDisk(folder);
    } catch (error) {
      // Root without the right to mount (a container): the fake, saying why.
      console.log(`full-disk test: no tmpfs could be mounted (${error.message.split('\n')[0]})`);
    }
  }
  return fakeDisk(folder);
}

const names = (folder) => (existsSync(folder) ? readdirSync(folder).sort() : []);
const recordedSince = async (app, count) => (await app.call('test.recorded')).slice(count);
const exitCode = (app) =>
  new Promise((resolve) => (app.child.exitCode !== null ? resolve(app.child.exitCode) : app.child.once('exit', resolve)));
const failedSaves = (app) => app.logs.join('').split('[editor] save failed:').length - 1;

/** Opens the story's one scene with the caret at its end. */
async function openTheScene(app, sceneId) {
  await openStory(app, 'Tideline');
  await openScene(app, sceneId);
  await focusEnd(app);
}

/** The writer goes on typing until the database refuses a save; returns the editor's text. */
async function typeUntilASaveFails(app) {
  for (let i = 0; failedSaves(app) === 0; i++) {
    assert.ok(i < 40, 'a save failed on the full disk');
    const saves = failedSaves(app);
    await app.page.keyboard.sendCharacter(` ${prose(120, i).slice(3, -4)}`);
    await app.page.keyboard.type(` Tide ${i}.`);
    await waitFor(
      async () => failedSaves(app) > saves || ((await saveState(app)) === 'Saved' && (await editorHtml(app)).includes(`Tide ${i}.`)),
      'the save to end',
      30_000,
    );
  }
  const typed = await editorHtml(app);
  assert.match(typed, /Tide \d+\.<\/p>$/);
  return typed;
}

/** Runs `steps` with the program's output added to any failure. */
async function withLogs(app, steps) {
  try {
    await steps();
  } catch (error) {
    error.message += `\n--- velnor output ---\n${app.logs.join('')}`;
    throw error;
  }
}

describe('a disk that fills up while the writer types', () => {
  const disk = makeDisk();
  console.log(`full-disk test: the data folder is on ${disk.kind}`);
  const exportDir = path.join(disk.root, 'exports');
  mkdirSync(exportDir, { recursive: true });
  after(() => {
    disk.dispose();
    rmSync(disk.root, { recursive: true, force: true });
  });

  it('loses nothing typed, fails cleanly, asks before closing and saves once there is room', async () => {
    const dataDir = path.join(disk.root, 'data');
    const app = await launchVelnor({ dataDir, env: { VELNOR_FAKE_CLOCK: 'now' } });
    let sceneId;
    let typed;
    try {
      await withLogs(app, async () => {
        ({ sceneIds: [sceneId] } = await makeStory(app, { title: 'Tideline', scenes: [{ title: 'Dusk', content: '<p>Old</p>' }] }));
        await openTheScene(app, sceneId);
        const { page } = app;
        assert.ok(await app.call('test.rollingBackup'), 'a good backup before the disk fills');
        const backups = path.join(dataDir, 'backups');
        const goodBackups = names(backups);

        await disk.fill(app);
        typed = await typeUntilASaveFails(app);
        assert.match(app.logs.join(''), new RegExp(`\\[editor\\] save failed: .*(${FULL.source})`));
        const [stored] = await waitForRows(app, 'SELECT content FROM scenes WHERE id = :id;', { id: sceneId }, () => true);
        assert.notEqual(stored.content, typed, 'the newest text is not confirmed');

        // An export fails with the system's reason and leaves nothing in the folder.
        await openExportFromNavigator(app, 'Tideline');
        const seen = (await app.call('test.recorded')).length;
        await app.call('test.scriptAnswers', { answers: [path.join(exportDir, 'Tideline.txt')] });
        await page.click(exportButton('txt'));
        await waitFor(async () => (await recordedSince(app, seen)).some((r) => r.kind === 'alert'), 'the message box');
        const alert = (await recordedSince(app, seen)).find((r) => r.kind === 'alert');
        assert.match(alert.text, /^Export failed: .*No space left on device/);
        assert.deepEqual(names(exportDir), []);
        await page.keyboard.press('Escape');
        await page.waitForSelector('[data-testid="export-dialog"]', { hidden: true });

        // The rolling backup fails the same way; the good archives stay, nothing is added.
        await assert.rejects(app.call('test.rollingBackup'), FULL);
        assert.deepEqual(names(backups), goodBackups);

        // Opened again (the dialog was reached through the library), the scene shows the
        // unconfirmed text, unsaved.
        await app.call('library.setActiveScene', { id: sceneId });
        await page.waitForFunction((html) => document.querySelector('[data-testid="scene-editor"] .ProseMirror')?.innerHTML === html, {}, typed);
        // Its save is tried again, fails again, and says why.
        await page.waitForFunction(() => document.querySelector('[data-testid="editor-save-state"]')?.textContent?.startsWith('Not saved: '), { timeout: 30_000 });
        assert.match(await saveState(app), /^Not saved: .*(full|space)/i);

        // The close asks (no answer scripted: Cancel), and the window stays.
        const asked = (await app.call('test.recorded')).length;
        await app.call('process.restart');
        await waitFor(async () => (await recordedSince(app, asked)).some((r) => r.kind === 'confirm'), 'the question', 30_000);
        const question = (await recordedSince(app, asked)).find((r) => r.kind === 'confirm');
        assert.match(question.text, /^Velnor could not save your latest changes: .+\. Close anyway\?$/);
        assert.match(question.text, FULL);
        assert.equal(app.child.exitCode, null);

        // Room again: the next try stores the text, and the close goes through.
        await disk.free(app);
        await waitForRows(app, 'SELECT content FROM scenes WHERE id = :id;', { id: sceneId }, (rows) => rows[0]?.content === typed, 30_000);
        await waitForSaved(app, 30_000);
        // Nothing is left to save, so the window may go before the call is answered.
        void app.call('process.restart').catch(() => undefined);
        assert.equal(await exitCode(app), 0);
      });
    } finally {
      await app.close();
    }

    const again = await launchVelnor({ dataDir, env: { VELNOR_FAKE_CLOCK: 'now' } });
    try {
      await openStory(again, 'Tideline');
      await openScene(again, sceneId);
      assert.equal(await editorHtml(again), typed);
      assert.equal(existsSync(path.join(dataDir, 'velnor-recovery.json')), false);
      assert.ok(existsSync(databaseFile(again)));
    } finally {
      await again.close();
    }
  });

  // Only a real disk gives room back when a file is removed; the fake has none to give.
  it('keeps the text in the recovery file when the writer closes anyway, in the room set aside for it', { skip: !disk.real && 'needs a real full disk' }, async () => {
    const dataDir = path.join(disk.root, 'data-closed');
    const reserve = path.join(dataDir, 'velnor-recovery.reserve');
    const recoveryFile = path.join(dataDir, 'velnor-recovery.json');
    const app = await launchVelnor({ dataDir, env: { VELNOR_FAKE_CLOCK: 'now' } });
    let sceneId;
    let typed;
    try {
      await withLogs(app, async () => {
        ({ sceneIds: [sceneId] } = await makeStory(app, { title: 'Tideline', scenes: [{ title: 'Dusk', content: '<p>Old</p>' }] }));
        await openTheScene(app, sceneId);
        await waitFor(() => existsSync(reserve), 'the room for the recovery file');
        await disk.fill(app);
        typed = await typeUntilASaveFails(app);
        await app.call('test.scriptAnswers', { answers: [true] });
        void app.call('process.restart').catch(() => undefined);
        assert.equal(await exitCode(app), 0);
        assert.match(app.logs.join(''), /\[close\] kept 1 unsaved scene text/);
      });
    } finally {
      await app.close();
    }
    assert.deepEqual(JSON.parse(readFileSync(recoveryFile, 'utf8')).scenes.map((s) => s.content), [typed]);
    assert.equal(existsSync(reserve), false);

    await disk.free();
    const again = await launchVelnor({ dataDir, env: { VELNOR_FAKE_CLOCK: 'now' } });
    try {
      await withLogs(again, async () => {
        await waitForRows(again, 'SELECT content FROM scenes WHERE id = :id;', { id: sceneId }, (rows) => rows[0]?.content === typed);
        await waitFor(() => !existsSync(recoveryFile), 'the recovery file to go');
        await waitFor(() => existsSync(reserve), 'the room set aside again');
      });
    } finally {
      await again.close();
    }
  });
});
